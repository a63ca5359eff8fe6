/*
 * Runs a worker process from a host on Windows, and holds the worker's side of that link as well.
 * The host starts the worker suspended, puts it into a job and then talks over three pipes: the
 * request goes out through overlapped writes, while the channel and the joint standard output and
 * error come back through reads that peek first. No thread stands behind a ChildProcess, so queued
 * request bytes move on only while the host keeps calling write(), closeInput() or waitForAny().
 * In the worker, ParentChannel takes the channel's handle from the last argument, and crashes
 * become exit codes that the host's side recognises.
 */
#include <noltplugin/support/platform/ChildProcess.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <noltplugin/support/platform/UniqueHandle.h>

namespace nolt {
namespace util {
namespace platform {

namespace {

// The exception code with which the runtime's abort() ends the worker, as the system's own
// runtime does: STATUS_FATAL_APP_EXIT.
constexpr DWORD kAbortCode = 0x40000015;

// How often a wait looks at the pipes, which cannot be waited on.
constexpr DWORD kPeekInterval = 2;
// The pipes' buffers: a child that prints a lot writes in large pieces between two looks.
constexpr DWORD kPipeBuffer = 1 << 20;

std::wstring widened(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    // Follows the mode of the process's file functions, so that a path means the same file here as
    // in their 8-bit forms.
    const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    // The first call only measures. The length is passed explicitly, so no terminator is counted;
    // a failed conversion gives 0 and thus an empty result.
    const int size =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                            size);
    }
    return wide;
}

// One argument as the C runtime of the child splits its command line again.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) {
        line += L' ';
    }
    // An empty argument must be quoted too, or it would vanish from the child's argv and shift
    // those after it.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    // Backslashes are held back until the next character is known, because they are special only
    // before a quote. For a\"b the one backslash becomes 1 * 2 + 1 = 3, giving "a\\\"b"; in C:\my
    // dir the one before m stays single.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    // Doubled because the closing quote follows: a lone trailing backslash would escape that quote
    // and pull the next argument into this one.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::string hex(const std::uint32_t code) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "0x";
    // Goes from the highest four bits down to the lowest, so leading zeros are kept and the text
    // has eight digits.
    for (int shift = 28; shift >= 0; shift -= 4) {
        text += kDigits[(code >> shift) & 0xF];
    }
    return text;
}

std::string exceptionName(const std::uint32_t code) {
    switch (code) {
        case 0xC0000005:
            return "access violation";
        case 0xC00000FD:
            return "stack overflow";
        case 0xC0000094:
            return "integer division by zero";
        case 0xC000001D:
            return "illegal instruction";
        case 0x80000003:
            return "breakpoint";
        case 0xC0000409:
            return "stack buffer overrun";
        case 0xC0000374:
            return "heap corruption";
        case kAbortCode:
            return "abort";
        default:
            return "unhandled exception";
    }
}

// Judges by the number alone: 3 gives "exit status 3", 0xC0000005 gives "exception 0xC0000005
// (access violation)". Breakpoint and abort are named apart because their codes lie below
// 0xC0000000.
ChildEnd endOfStatus(const DWORD status) {
    ChildEnd end;
    end.code = status;
    if (status >= 0xC0000000u || status == 0x80000003u || status == kAbortCode) {
        // NTSTATUS error codes: the process ended through an unhandled exception.
        end.how = ChildEnd::How::crashed;
        end.description = "exception " + hex(status) + " (" + exceptionName(status) + ")";
    } else {
        end.how = ChildEnd::How::exited;
        end.description = "exit status " + std::to_string(status);
    }
    return end;
}

std::string errorText(const DWORD number) { return "Fehler " + std::to_string(number); }

// A name no other pipe of this machine has.
std::wstring uniquePipeName() {
    // Keeps names apart within the process, also when several threads start children in the same
    // tick.
    static std::atomic<unsigned long> counter{0};
    return L"\\\\.\\pipe\\noltplugin-scanner-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter) + L"-" + std::to_wstring(GetTickCount64());
}

// Clears PROC_THREAD_ATTRIBUTE_LIST storage on every path.
class AttributeList {
  public:
    explicit AttributeList(const DWORD count) {
        SIZE_T size = 0;
        // This call is meant to fail: with no list given it only reports the size needed.
        InitializeProcThreadAttributeList(nullptr, count, 0, &size);
        m_storage.resize(size);
        // The list lives inside m_storage, so the vector must not be resized from here on; the
        // deleted copy operations keep the pointer from being shared.
        m_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
        if (!InitializeProcThreadAttributeList(m_list, count, 0, &size)) {
            m_list = nullptr;
        }
    }
    ~AttributeList() {
        if (m_list != nullptr) {
            DeleteProcThreadAttributeList(m_list);
        }
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return m_list; }

  private:
    std::vector<unsigned char> m_storage;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

}  // namespace

// What the host holds for one worker. It stays at one address behind a unique_ptr, which matters
// because the system writes into pending while a write is under way.
struct ChildProcess::State {
    UniqueHandle process;
    UniqueHandle job;
    // The host's end of the request: a named pipe written with overlapped calls, so that a
    // write never waits for the child.
    UniqueHandle input;
    UniqueHandle inputEvent;
    OVERLAPPED pending{};
    // True from the moment WriteFile accepts a write until pump() or cancelWrite() has collected
    // its result.
    bool writing = false;
    // The bytes of the write under way, which must stay unchanged until it ends. New bytes
    // therefore go to outbox.
    std::string writingBytes;
    std::string outbox;
    // Set by closeInput(); pump() closes the pipe once the outbox is empty and no write is
    // running.
    bool closeWhenWritten = false;
    UniqueHandle channel;
    UniqueHandle output;
    // Set once by noteEnd() and not taken back, so the exit status is read a single time.
    bool ended = false;
    std::optional<ChildEnd> end;

    // Starts the next write of the outbox when none is under way, and ends the one that was.
    bool pump() {
        if (!input.valid()) {
            return false;
        }
        if (writing) {
            DWORD written = 0;
            // FALSE makes this a question, not a wait: a write still running shows as
            // ERROR_IO_INCOMPLETE and is left for a later call.
            if (!GetOverlappedResult(input.get(), &pending, &written, FALSE)) {
                if (GetLastError() == ERROR_IO_INCOMPLETE) {
                    return true;
                }
                writing = false;
                input.reset();
                return false;
            }
            writing = false;
        }
        if (outbox.empty()) {
            if (closeWhenWritten) {
                input.reset();
            }
            return true;
        }
        // Takes everything queued as one write. If "cd" and "ef" arrive while "ab" is being
        // written, the next write carries "cdef". The clear() then drops the bytes of the finished
        // write that the swap brought back.
        writingBytes.swap(outbox);
        outbox.clear();
        std::memset(&pending, 0, sizeof pending);
        pending.hEvent = inputEvent.get();
        ResetEvent(inputEvent.get());
        // A write that completes at once is treated like a pending one: its result is collected by
        // the next pump().
        if (WriteFile(input.get(), writingBytes.data(), static_cast<DWORD>(writingBytes.size()),
                      nullptr, &pending) ||
            GetLastError() == ERROR_IO_PENDING) {
            writing = true;
            return true;
        }
        input.reset();
        return false;
    }

    void cancelWrite() {
        if (writing && input.valid()) {
            CancelIoEx(input.get(), &pending);
            DWORD written = 0;
            // TRUE waits until the system has let go of pending and writingBytes. Cancelling is
            // only a request, and freeing them before it takes effect would leave the system using
            // dead memory.
            GetOverlappedResult(input.get(), &pending, &written, TRUE);
        }
        writing = false;
    }

    // Notes the worker's end; what it started goes with it.
    void noteEnd() {
        // A zero timeout polls. The exit code is fetched only after the handle is signalled, since
        // a running process would report STILL_ACTIVE (259).
        if (ended || WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0) {
            return;
        }
        ended = true;
        DWORD status = 0;
        GetExitCodeProcess(process.get(), &status);
        end = endOfStatus(status);
        if (job.valid()) {
            TerminateJobObject(job.get(), 1);
        }
    }

    bool hasData() const {
        for (const UniqueHandle* pipe : {&channel, &output}) {
            DWORD available = 0;
            // A failed peek counts as data, so that the caller goes on to read(), which closes the
            // broken pipe and reports it. Closed pipes are passed over.
            if (pipe->valid() &&
                (!PeekNamedPipe(pipe->get(), nullptr, 0, nullptr, &available, nullptr) ||
                 available > 0)) {
                return true;
            }
        }
        return false;
    }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : m_state(std::move(state)) {}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  std::string& fehler) {
    const std::wstring file = widened(program);
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        fehler = "Programm nicht gefunden: " + program + " (" + errorText(GetLastError()) + ")";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    const std::wstring pipeName = uniquePipeName();
    // A named pipe, because anonymous ones do not support overlapped writes. The first-instance
    // flag and the limit of one instance make creation fail if the name is already in use.
    state->input.reset(CreateNamedPipeW(
        pipeName.c_str(),
        PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536, 0, 0, nullptr));
    if (!state->input.valid()) {
        fehler = "keine Pipe fuer die Anfrage: " + errorText(GetLastError());
        return nullptr;
    }
    state->inputEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Opened without the overlapped flag, so the child can read it as an ordinary blocking
    // standard input.
    UniqueHandle inputEnd(
        CreateFileW(pipeName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    UniqueHandle channelEnd;
    UniqueHandle outputEnd;
    if (!state->inputEvent.valid() || !inputEnd.valid() ||
        !CreatePipe(state->channel.address(), channelEnd.address(), nullptr, kPipeBuffer) ||
        !CreatePipe(state->output.address(), outputEnd.address(), nullptr, kPipeBuffer)) {
        fehler = "keine Pipe fuer den Pruefprozess: " + errorText(GetLastError());
        return nullptr;
    }

    state->job.reset(CreateJobObjectW(nullptr, nullptr));
    // A missing job is tolerated; stop() then ends the worker process alone.
    if (state->job.valid()) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        // Closing the last job handle ends the processes in it, which also covers a host that dies
        // without running its destructors.
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
        SetInformationJobObject(state->job.get(), JobObjectExtendedLimitInformation, &limits,
                                sizeof limits);
    }

    std::wstring line;
    appendQuoted(line, file);
    for (const std::string& argument : arguments) {
        appendQuoted(line, widened(argument));
    }
    // The channel's handle has the same number in the child.
    appendQuoted(line, std::to_wstring(reinterpret_cast<std::uintptr_t>(channelEnd.get())));

    // The attribute list keeps a pointer to this array, so the array is declared before the list
    // and outlives it.
    HANDLE inherited[] = {inputEnd.get(), outputEnd.get(), channelEnd.get()};
    AttributeList list(1);
    if (list.get() == nullptr ||
        !UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr)) {
        fehler = "keine Liste der vererbten Handles: " + errorText(GetLastError());
        return nullptr;
    }
    STARTUPINFOEXW startup{};
    // The size of the extended structure, as EXTENDED_STARTUPINFO_PRESENT requires.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = inputEnd.get();
    startup.StartupInfo.hStdOutput = outputEnd.get();
    startup.StartupInfo.hStdError = outputEnd.get();
    startup.lpAttributeList = list.get();
    PROCESS_INFORMATION process{};
    // Only the listed handles are inherited, and only for the length of this call are they
    // inheritable at all.
    for (HANDLE handle : inherited) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    // Suspended, so that the worker runs no code and starts no process before it is in the job.
    // The command line is passed as a writable buffer because CreateProcessW may modify it.
    const BOOL created =
        CreateProcessW(file.c_str(), &line[0], nullptr, nullptr, TRUE,
                       CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                       nullptr, &startup.StartupInfo, &process);
    // Saved now, because the SetHandleInformation calls below can overwrite it.
    const DWORD createError = GetLastError();
    for (HANDLE handle : inherited) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
    if (!created) {
        fehler = program + " konnte nicht gestartet werden: " + errorText(createError);
        return nullptr;
    }
    state->process.reset(process.hProcess);
    const UniqueHandle thread(process.hThread);
    if (state->job.valid() && !AssignProcessToJobObject(state->job.get(), process.hProcess)) {
        // Where jobs cannot nest, the worker alone can be stopped.
        state->job.reset();
    }
    ResumeThread(thread.get());
    // The host's copies of the child's pipe ends close on return. If they stayed open, the pipes
    // would not break when the worker ends, and read() would go on reporting an empty pipe.
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

ChildProcess::~ChildProcess() {
    State& s = *m_state;
    // Comes first, since the state holding the write's buffers is freed after this body.
    s.cancelWrite();
    if (!gone()) {
        stop();
        // stop() does not wait for the end; this does, for at most five seconds.
        WaitForSingleObject(s.process.get(), 5000);
    }
    // Closing the job kills whatever is left in it.
    s.job.reset();
}

// Appends what is there now, without blocking. True means the pipe is empty for the moment or the
// limit is reached; false means it is closed or broken, though bytes may have been appended before
// that.
bool ChildProcess::read(const Stream stream, std::string& into, const std::size_t limit) {
    UniqueHandle& pipe = stream == Stream::channel ? m_state->channel : m_state->output;
    if (!pipe.valid()) {
        return false;
    }
    std::size_t taken = 0;
    char buffer[65536];
    while (taken < limit) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr)) {
            pipe.reset();
            return false;
        }
        if (available == 0) {
            return true;
        }
        // Asking for no more than the peek reported keeps ReadFile from blocking. With 100000
        // bytes waiting and a limit of 70000, the pieces are 65536 and 4464.
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>({available, sizeof buffer, limit - taken}));
        DWORD got = 0;
        if (!ReadFile(pipe.get(), buffer, wanted, &got, nullptr)) {
            pipe.reset();
            return false;
        }
        into.append(buffer, got);
        taken += got;
    }
    return true;
}

// The returned size means taken into the queue, not received by the child. Nothing limits the
// queue, so a slow reader makes it grow.
std::optional<std::size_t> ChildProcess::write(const std::string_view bytes) {
    State& s = *m_state;
    if (!s.input.valid()) {
        return std::nullopt;
    }
    s.outbox.append(bytes.data(), bytes.size());
    if (!s.pump()) {
        return std::nullopt;
    }
    return bytes.size();
}

// The child sees the end of its input only after the queued bytes are written; with nothing
// queued, the pipe closes in this call.
void ChildProcess::closeInput() {
    State& s = *m_state;
    s.closeWhenWritten = true;
    s.pump();
}

// Drops unsent request bytes and returns without waiting. A worker ended this way later shows as
// "exit status 1".
void ChildProcess::stop() {
    State& s = *m_state;
    s.cancelWrite();
    s.input.reset();
    if (s.job.valid()) {
        TerminateJobObject(s.job.get(), 1);
    } else {
        TerminateProcess(s.process.get(), 1);
    }
}

std::optional<ChildEnd> ChildProcess::end() {
    m_state->noteEnd();
    return m_state->end;
}

bool ChildProcess::gone() {
    m_state->noteEnd();
    return m_state->ended;
}

// Returns when a child has data or a broken pipe, when a process ends, when a write completes or
// when the limit passes, without telling which. The caller has to look at the children itself.
void waitForAny(const std::vector<ChildProcess*>& children, const std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::vector<HANDLE> handles;
        for (ChildProcess* const child : children) {
            ChildProcess::State& s = *child->m_state;
            s.pump();
            if (s.hasData()) {
                return;
            }
            // An ended child stays signalled and makes this function return at once until end() or
            // gone() has noted it. After that its handle is left out, so it no longer cuts waits
            // short.
            if (!s.ended) {
                handles.push_back(s.process.get());
            }
            if (s.writing) {
                handles.push_back(s.inputEvent.get());
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        // The cast rounds down, so one is added: 0.4 ms left waits 1 ms instead of spinning on 0.
        // With 50 ms left the wait is 2 ms, after which the pipes are peeked again.
        const DWORD wait = static_cast<DWORD>(std::min<long long>(left.count() + 1, kPeekInterval));
        // WaitForMultipleObjects fails on an empty list, which arises when the children's ends are
        // noted but the limit has not passed.
        if (handles.empty()) {
            Sleep(wait);
            continue;
        }
        const DWORD woken = WaitForMultipleObjects(
            static_cast<DWORD>(std::min<std::size_t>(handles.size(), MAXIMUM_WAIT_OBJECTS)),
            handles.data(), FALSE, wait);
        if (woken != WAIT_TIMEOUT) {
            return;
        }
    }
}

// The worker's side.

namespace {

// Ends the process with the exception's code instead of starting a debugger or a dialog.
LONG WINAPI endWithTheCode(EXCEPTION_POINTERS* exception) {
    // The exception code becomes the exit status, from which endOfStatus() in the host recognises
    // the crash.
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void abortAsCrash(int /*number*/) { TerminateProcess(GetCurrentProcess(), kAbortCode); }

}  // namespace

ParentChannel::ParentChannel(const int argc, char** argv) : m_channel(0) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endWithTheCode);
    std::signal(SIGABRT, abortAsCrash);
    if (argc > 1) {
        char* end = nullptr;
        const unsigned long long number = std::strtoull(argv[argc - 1], &end, 10);
        const HANDLE channel = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
        // The argument must be digits to its end and name a pipe in this process. Otherwise
        // m_channel stays 0, and send() returns false.
        if (end != argv[argc - 1] && *end == '\0' && GetFileType(channel) == FILE_TYPE_PIPE) {
            m_channel = static_cast<std::intptr_t>(number);
            // Processes that plugin code starts get neither the channel nor the request.
            SetHandleInformation(channel, HANDLE_FLAG_INHERIT, 0);
        }
    }
    SetHandleInformation(GetStdHandle(STD_INPUT_HANDLE), HANDLE_FLAG_INHERIT, 0);
}

ParentChannel::~ParentChannel() {
    if (m_channel != 0) {
        CloseHandle(reinterpret_cast<HANDLE>(m_channel));
    }
}

// Blocks while the host has sent nothing. Besides the end line, the limit, the end of the input or
// a failed read stops it, and the result does not tell which.
std::string ParentChannel::readRequest(const std::size_t limit) {
    std::string request;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[65536];
    while (request.size() < limit) {
        DWORD got = 0;
        if (!ReadFile(input, buffer,
                      static_cast<DWORD>(std::min(sizeof buffer, limit - request.size())), &got,
                      nullptr) ||
            got == 0) {
            break;
        }
        request.append(buffer, got);
        if (request.size() >= 6 && (request.compare(0, 5, "ende\n") == 0 ||
                                    request.find("\nende\n") != std::string::npos)) {
            break;
        }
    }
    const HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    // Replaced before the old handle is closed, so that GetStdHandle does not hand out a closed
    // one. Later readers of that handle get the end of file from NUL.
    SetStdHandle(STD_INPUT_HANDLE, nothing);
    CloseHandle(input);
    return request;
}

// Blocks while the pipe is full, until the host reads. On false, a first part of the text may
// already have gone out; empty text succeeds if there is a channel.
bool ParentChannel::send(const std::string_view text) {
    if (m_channel == 0) {
        return false;
    }
    const HANDLE channel = reinterpret_cast<HANDLE>(m_channel);
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD wrote = 0;
        if (!WriteFile(channel, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote,
                       nullptr) ||
            wrote == 0) {
            return false;
        }
        done += wrote;
    }
    return true;
}

// Starts and waits for nothing on this platform; the empty result is constant.
std::optional<int> superviseWorker() { return std::nullopt; }

// Ends at once, without static destructors, atexit handlers or flushing of C streams, so output
// must be flushed before. A status of -1 becomes 0xFFFFFFFF, which endOfStatus() counts as a
// crash.
void endProcess(const int status) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    // TerminateProcess does not return for the calling process.
    std::abort();
}

}  // namespace platform
}  // namespace util
}  // namespace nolt

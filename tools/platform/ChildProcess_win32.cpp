/*
 * Runs the program's own file again and gathers what it writes to a pipe until it ends or the time
 * limit passes, then turns its exit code into a ChildEnd. startChild makes the pipe the child's
 * standard output. In the child, ParentChannel first duplicates that output into a private
 * descriptor for send and then redirects standard output to standard error. The parent empties the
 * pipe while it waits, because a full pipe would block the child's writes.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include <mutex>
#include <stdexcept>
#include <utility>

namespace nolt {
namespace host {
namespace platform {

namespace {

// Owns one Win32 handle and closes it on destruction. Null and INVALID_HANDLE_VALUE both count as
// empty, since CreateFileW reports failure with the latter.
class Handle {
  public:
    explicit Handle(HANDLE handle_ = nullptr) : handle(handle_) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle; }
    // Lets a Win32 call store a handle here. A handle already held is not closed first, so the
    // object must be empty.
    HANDLE* address() { return &handle; }
    void reset() {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
        handle = nullptr;
    }

  private:
    HANDLE handle;
};

std::wstring widened(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    // The text is read in the code page the file functions use at present; the first conversion
    // call only measures, the second fills the string.
    const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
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
    // An empty argument needs quotes too, or it would vanish from the child's argument list.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    // Backslashes are counted and held back until the next character is known, because they are
    // literal unless a quote follows them.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Two for each held backslash and one for the quote itself: one backslash before a
            // quote goes out as three backslashes and the quote.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring ownFile() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &name[0], static_cast<DWORD>(name.size()));
        if (length == 0) {
            throw std::runtime_error("cannot find the program's own file");
        }
        // A length equal to the buffer's size means the name was cut off, so the buffer doubles,
        // from 260 to 520 characters and so on, until the name fits.
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

std::string hex(const std::uint32_t code) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "0x";
    // Goes from the top four bits down and keeps leading zeros, so 5 becomes 0x00000005.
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
        default:
            return "unhandled exception";
    }
}

// Reads what the pipe holds without waiting; false once it is broken (the child's side closed).
bool drain(HANDLE pipe, std::string& into) {
    for (;;) {
        DWORD available = 0;
        // ReadFile would wait on an empty pipe, so the number of bytes is asked first and no more
        // than that is read.
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            return false;
        }
        if (available == 0) {
            return true;
        }
        std::string buffer(available, '\0');
        DWORD got = 0;
        if (!ReadFile(pipe, &buffer[0], available, &got, nullptr)) {
            return false;
        }
        into.append(buffer, 0, got);
    }
}

// Held from the making of the inheritable handles of one child until they are closed again, so
// that a child started by another thread at the same time inherits none of them.
std::mutex& inheritanceLock() {
    static std::mutex lock;
    return lock;
}

// Starts the child with the write end of a new pipe as its standard output and a copy of this
// process's standard error; readEnd gets the pipe's other end.
void startChild(const std::wstring& program, std::wstring line, Handle& readEnd,
                Handle& processHandle) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const std::lock_guard<std::mutex> inheriting(inheritanceLock());
    // Declared after the lock, so this handle and the ones below are closed before the lock is
    // released, also when an exception leaves the function. The parent must not keep a write end,
    // or the pipe would not break when the child is gone.
    Handle writeEnd;
    if (!CreatePipe(readEnd.address(), writeEnd.address(), &inheritable, 0)) {
        throw std::runtime_error("cannot make a pipe, error " + std::to_string(GetLastError()));
    }
    // CreatePipe made both ends inheritable, but the read end belongs to the parent alone.
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    // A child that reads standard input finds its end at once instead of taking the parent's
    // input.
    const Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inheritable, OPEN_EXISTING, 0, nullptr));
    // The child writes its log lines, and whatever plugin code prints, to this standard error;
    // a copy that it inherits for certain.
    Handle errors;
    const HANDLE ownErrors = GetStdHandle(STD_ERROR_HANDLE);
    if (ownErrors != nullptr && ownErrors != INVALID_HANDLE_VALUE) {
        DuplicateHandle(GetCurrentProcess(), ownErrors, GetCurrentProcess(), errors.address(), 0,
                        TRUE, DUPLICATE_SAME_ACCESS);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = errors.get() != nullptr ? errors.get() : writeEnd.get();
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets this function's own copy. Passing
    // TRUE hands on the inheritable handles, without which the three standard handles would mean
    // nothing in the child.
    if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        throw std::runtime_error("cannot start a child process, error " +
                                 std::to_string(GetLastError()));
    }
    CloseHandle(process.hThread);
    *processHandle.address() = process.hProcess;
}

}  // namespace

ChildEnd runSelf(const std::vector<std::string>& arguments, const std::chrono::milliseconds limit) {
    const std::wstring program = ownFile();
    std::wstring line;
    // The program's name comes first because the child's runtime takes the first word as argv[0].
    appendQuoted(line, program);
    for (const std::string& argument : arguments) {
        appendQuoted(line, widened(argument));
    }
    Handle readEnd;
    Handle processHandle;
    startChild(program, line, readEnd, processHandle);

    ChildEnd end;
    // A steady clock, so that setting the system time does not move the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool open = true;
    bool ended = false;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            break;
        }
        // A broken pipe does not end the loop: the child may have closed its output and still be
        // running.
        if (open) {
            open = drain(readEnd.get(), end.sent);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // At most 20 ms, so that the pipe is emptied often. The cast rounds down, so with 0.4 ms
        // left the count is 0 and the added 1 makes this a real wait instead of a busy loop.
        const DWORD wait = static_cast<DWORD>(std::min<long long>(left.count() + 1, 20));
        if (WaitForSingleObject(processHandle.get(), wait) == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        TerminateProcess(processHandle.get(), 1);
        // TerminateProcess does not wait for the process to be gone; after this wait its exit code
        // is final.
        WaitForSingleObject(processHandle.get(), INFINITE);
    }
    // Bytes written between the last drain in the loop and the child's end are still in the pipe.
    if (open) {
        drain(readEnd.get(), end.sent);
    }
    DWORD status = 0;
    GetExitCodeProcess(processHandle.get(), &status);
    if (!ended) {
        end.how = ChildEnd::How::killed;
        end.code = status;
        end.description = "killed after the time limit";
    } else if (status >= 0xC0000000u || status == 0x80000003u) {
        // NTSTATUS error codes: the process ended through an unhandled exception.
        end.how = ChildEnd::How::crashed;
        // The breakpoint code 0x80000003 lies below 0xC0000000 and so has a test of its own; a
        // status such as 3 counts as a plain exit.
        end.code = status;
        end.description = "exception " + hex(status) + " (" + exceptionName(status) + ")";
    } else {
        end.how = ChildEnd::How::exited;
        end.code = status;
        end.description = "exit status " + std::to_string(status);
    }
    return end;
}

namespace {

// Ends the process with the exception's code instead of starting a debugger or a dialog.
LONG WINAPI endWithTheCode(EXCEPTION_POINTERS* exception) {
    // The parent gets this code from GetExitCodeProcess and recognises the crash by it.
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// The duplicate must be taken before the body redirects descriptor 1, or the answers would go to
// standard error.
ParentChannel::ParentChannel() : descriptor(_dup(1)) {
    // Plugin code that prints to standard output now writes to standard error.
    _dup2(2, 1);
    // For code that asks Windows, not the C runtime, for standard output.
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    // In text mode each \n would go out as \r\n and change what the parent collects.
    _setmode(descriptor, _O_BINARY);
    // A dialog would keep a crashed child waiting until the time limit, and it would be reported
    // as killed.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endWithTheCode);
}

ParentChannel::~ParentChannel() {
    if (descriptor >= 0) {
        _close(descriptor);
    }
}

void ParentChannel::send(const std::string& text) {
    // _dup gives -1 when it fails; then nothing is sent.
    if (descriptor < 0) {
        return;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        // _write may take fewer bytes than asked, so the loop continues after those written. An
        // error drops the rest without telling the caller.
        const int wrote =
            _write(descriptor, text.data() + done, static_cast<unsigned>(text.size() - done));
        if (wrote <= 0) {
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

}  // namespace platform
}  // namespace host
}  // namespace nolt

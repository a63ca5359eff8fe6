/*
 * Starts the program with CreateProcessW, waits without a time limit and returns its exit code and
 * output. The arguments are converted from UTF-8 and joined into one quoted command line, because
 * Windows passes a single string. Both output streams go to files in a temporary directory, which
 * are read once the handles are closed.
 */
#include "../ToolRun.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testkit/TempDir.h"

namespace nolt {
namespace test {

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::wstring fromUtf8(const std::string& text) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) {
        return std::wstring();
    }
    // The first call only measures, the second fills the buffer. The length is passed explicitly,
    // so no terminator is counted.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
    return wide;
}

// One argument as the child's C runtime splits the command line again.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) {
        line += L' ';
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: there they are doubled and one more escapes
        // the quote, so a\"b becomes a\\\"b. Before other characters they stay as they are.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

class Handle {
  public:
    explicit Handle(HANDLE h) : handle(h) {}
    ~Handle() {
        // CreateFileW reports failure as INVALID_HANDLE_VALUE, other calls as null; neither may be
        // closed.
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle; }

  private:
    HANDLE handle;
};

HANDLE inheritableFile(const std::filesystem::path& path) {
    // TRUE makes the handle inheritable; without it the child could not write to the file.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ToolResult runTool(const std::string& program, const std::vector<std::string>& arguments) {
    const TempDir capture;
    const std::filesystem::path outPath = capture.path() / "out";
    const std::filesystem::path errPath = capture.path() / "err";
    ToolResult result;
    {
        const Handle out(inheritableFile(outPath));
        const Handle err(inheritableFile(errPath));
        std::wstring line;
        appendQuoted(line, fromUtf8(program));
        for (const std::string& argument : arguments) {
            appendQuoted(line, fromUtf8(argument));
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out.get();
        startup.hStdError = err.get();
        PROCESS_INFORMATION process{};
        const std::wstring file = fromUtf8(program);
        // CreateProcessW may modify the command line, so it gets the writable buffer. The TRUE
        // lets the child inherit the file handles.
        if (!CreateProcessW(file.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                            &startup, &process)) {
            throw std::runtime_error("cannot start " + program + ", error " +
                                     std::to_string(GetLastError()));
        }
        const Handle processHandle(process.hProcess);
        const Handle thread(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        // Codes from 0xC0000000 up are system error statuses, such as 0xC0000005 for an access
        // violation, and count as not exited normally.
        result.exitCode = code >= 0xC0000000u ? -1 : static_cast<int>(code);
    }
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

}  // namespace test
}  // namespace nolt

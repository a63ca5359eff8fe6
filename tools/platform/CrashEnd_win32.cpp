/*
 * Installs a filter for unhandled exceptions that builds its messages in Line objects on the
 * stack, writes them straight to the Win32 standard handles and then ends the process. The JSON
 * object is added only once answerCrashesInJson has set the shared flag.
 */
#include "CrashEnd.h"

#include <windows.h>

#include <cstddef>

namespace nolt {
namespace host {
namespace platform {

namespace {

// The filter runs on whichever thread crashed, so the flag is set and read with interlocked calls.
volatile LONG answerInJson = 0;

// Text is put together in fixed buffers: the heap of a crashed process may be broken.
class Line {
  public:
    void add(const char* text) {
        // Text beyond the 256 bytes is dropped; length marks the end, as no terminator is stored.
        while (*text != '\0' && length < sizeof buffer) {
            buffer[length++] = *text++;
        }
    }
    void addHex(const DWORD value) {
        char digits[11] = "0x";
        for (int i = 0; i < 8; ++i) {
            digits[2 + i] = "0123456789ABCDEF"[(value >> (28 - 4 * i)) & 0xFU];
        }
        digits[10] = '\0';
        add(digits);
    }
    void addDecimal(DWORD value) {
        // Room for 4294967295, the largest DWORD, and the terminator; the digits are filled in
        // from the back.
        char digits[11];
        int at = 10;
        digits[at] = '\0';
        // The body runs at least once, so 0 gives one digit.
        do {
            digits[--at] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        add(digits + at);
    }
    void writeTo(const DWORD stream) const {
        const HANDLE handle = GetStdHandle(stream);
        DWORD written = 0;
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            WriteFile(handle, buffer, static_cast<DWORD>(length), &written, nullptr);
        }
    }

  private:
    char buffer[256] = {};
    std::size_t length = 0;
};

LONG WINAPI endWithTheCode(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    Line reason;
    reason.add("nolt-plugins: crashed with exception ");
    reason.addHex(code);
    reason.add(
        " (in plugin code, as a rule); 'nolt-plugins probe' checks each candidate in a "
        "process of its own\n");
    reason.writeTo(STD_ERROR_HANDLE);
    // Exchanging 0 for 0 changes nothing and serves as an atomic read.
    if (InterlockedCompareExchange(&answerInJson, 0, 0) != 0) {
        Line json;
        json.add("{\"error\": \"crashed with exception ");
        json.addHex(code);
        json.add("\", \"exitCode\": ");
        // JSON has no hexadecimal numbers, so 0xC0000005 appears here as 3221225477.
        json.addDecimal(code);
        json.add("}\n");
        json.writeTo(STD_OUTPUT_HANDLE);
    }
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void endCrashesQuietly() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endWithTheCode);
}

void answerCrashesInJson() { InterlockedExchange(&answerInJson, 1); }

}  // namespace platform
}  // namespace host
}  // namespace nolt

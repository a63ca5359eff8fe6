#include "testkit/watchdog/ImmediateEnd.h"

#include <windows.h>

#include <cstdlib>

namespace nolt {
namespace test {

// TerminateProcess runs no DLL detach code, unlike ExitProcess, which _Exit ends in.
void endProgramNow(const int status) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    // TerminateProcess does not return for the calling process; should it fail, _exit still ends
    // it.
    std::_Exit(status);
}

}  // namespace test
}  // namespace nolt

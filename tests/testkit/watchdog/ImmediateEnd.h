// Ends the whole program at once from any thread, running nothing of it: no exit handlers, no
// destructors, no library detach code (which, under Wine, can wait for a long time for threads
// that the end has already stopped). Used by the test watchdog.
#ifndef TESTS_TESTKIT_WATCHDOG_IMMEDIATEEND_H
#define TESTS_TESTKIT_WATCHDOG_IMMEDIATEEND_H

namespace nolt {
namespace test {

[[noreturn]] void endProgramNow(int status);

}  // namespace test
}  // namespace nolt

#endif

// The watchdog's own test: a test that never ends. Run with a limit of one second, the program
// must end with the watchdog's line naming it (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(Watchdog, EndsAHangingTest) {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

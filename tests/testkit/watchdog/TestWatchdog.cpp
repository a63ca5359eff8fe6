// Ends a test program whose current test has run longer than a limit, with a line on standard
// error that names the test, instead of leaving a hang to ctest's much later time limit. Linked
// into the programs whose faults show as hangs (threads waiting for each other); it registers
// itself with GoogleTest before main() runs. The limit is 60 s; NOLT_TEST_WATCHDOG_SECONDS sets
// another (the watchdog's own test shortens it).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "testkit/watchdog/ImmediateEnd.h"

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::seconds limit() {
    const char* const text = std::getenv("NOLT_TEST_WATCHDOG_SECONDS");
    const long seconds = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

// What the watchdog's thread waits on. Never destroyed: the thread still waits on it when the
// program ends, and GoogleTest deletes its listeners at exit.
class Watch {
  public:
    static Watch& get() {
        static Watch* const watch = new Watch;
        return *watch;
    }

    void arm(const std::string& test) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_test = test;
        m_deadline = Clock::now() + m_limit;
        m_armed = true;
        if (!m_started) {
            m_started = true;
            std::thread([this] { watch(); }).detach();
        }
        m_changed.notify_all();
    }

    void disarm() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = false;
        m_changed.notify_all();
    }

  private:
    Watch() : m_limit(limit()) {}

    void watch() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (!m_armed) {
                m_changed.wait(lock);
                continue;
            }
            if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed &&
                Clock::now() >= m_deadline) {
                std::fprintf(stderr,
                             "Watchdog: %s has run for %lld s and is taken as hanging; the "
                             "program ends here.\n",
                             m_test.c_str(), static_cast<long long>(m_limit.count()));
                std::fflush(stderr);
                nolt::test::endProgramNow(3);
            }
        }
    }

    const std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_test;
    Clock::time_point m_deadline;
    bool m_armed = false;
    bool m_started = false;
};

class Watchdog : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo& test) override {
        Watch::get().arm(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { Watch::get().disarm(); }
};

// GoogleTest owns and deletes the listener.
const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

}  // namespace

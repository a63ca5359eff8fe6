// Its own program: it counts heap allocations with a replaced global operator new.
#include <gtest/gtest.h>

#include "testkit/AllocationCounter.h"

#include <string>

#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TraceScope.h>

using nolt::test::allocationCount;
using nolt::test::kCounterSeesLibraryAllocations;

using nolt::tools::logging::LogCategory;
using nolt::tools::logging::Logger;
using nolt::util::logLine;
using nolt::util::TraceScope;

namespace {

// Counts questions and lines without allocating itself, so every allocation counted comes from
// building lines.
class CountingLogger : public Logger {
  public:
    explicit CountingLogger(bool wanted) : m_wanted(wanted), m_previous(getThreadLogger()) {
        setThreadLogger(this);
    }
    ~CountingLogger() override { setThreadLogger(m_previous); }
    CountingLogger(const CountingLogger&) = delete;
    CountingLogger& operator=(const CountingLogger&) = delete;

    bool toBeLogged(LogCategory, nolt_log_level_t) const override {
        ++m_asked;
        return m_wanted;
    }
    nolt_fehlercode writeToLog(const std::string& text, nolt_log_level_t, LogCategory) override {
        ++m_written;
        m_characters += text.size();
        return NOLT_OK;
    }

    int asked() const { return m_asked; }
    int written() const { return m_written; }
    std::size_t characters() const { return m_characters; }

  private:
    const bool m_wanted;
    Logger* const m_previous;
    mutable int m_asked = 0;
    int m_written = 0;
    std::size_t m_characters = 0;
};

struct Outcome {
    long allocations;
    int lazyCalls;
};

// A traced operation with a line of every kind of piece; the pieces that could allocate are
// made before counting starts.
Outcome runTracedOperation() {
    const std::string name = "noltcheck";
    int lazyCalls = 0;
    const long before = allocationCount();
    {
        const auto trace = TraceScope::open("NOlTPluginManager::ladePlugins");
        logLine(NOLT_LOG_FEHLER, "Plugin ", name, " Nummer ", 12345, " bei ", &lazyCalls,
                " Version ", [&lazyCalls] {
                    ++lazyCalls;
                    return std::string("38, 4, 2, 0 und ein langer Text, der nicht klein ist");
                });
    }
    return Outcome{allocationCount() - before, lazyCalls};
}

}  // namespace

TEST(LogAllocation, UnwantedLinesAskOnceEachAndAllocateNothing) {
    const CountingLogger logger(false);
    const Outcome outcome = runTracedOperation();
    EXPECT_EQ(logger.asked(), 3) << "entry line, log line, exit line";
    EXPECT_EQ(logger.written(), 0);
    EXPECT_EQ(outcome.lazyCalls, 0);
    EXPECT_EQ(outcome.allocations, 0);
}

TEST(LogAllocation, WithoutThreadLoggerNothingIsAllocated) {
    const CountingLogger logger(true);
    Logger::setThreadLogger(nullptr);
    const Outcome outcome = runTracedOperation();
    EXPECT_EQ(logger.asked(), 0);
    EXPECT_EQ(outcome.lazyCalls, 0);
    EXPECT_EQ(outcome.allocations, 0);
}

// Shows that the counter sees the allocations of building lines, so the zeros above mean
// something.
TEST(LogAllocation, WantedLinesAreBuiltAndTheCounterSeesIt) {
    const CountingLogger logger(true);
    const Outcome outcome = runTracedOperation();
    EXPECT_EQ(logger.asked(), 3);
    EXPECT_EQ(logger.written(), 3);
    EXPECT_EQ(outcome.lazyCalls, 1);
    EXPECT_GT(logger.characters(), 0U);
    if (!kCounterSeesLibraryAllocations) {
        GTEST_SKIP() << "allocations inside the DLLs are invisible to this program's operator new"
                     << " (counted here: " << outcome.allocations << ")";
    }
    EXPECT_GT(outcome.allocations, 0);
}

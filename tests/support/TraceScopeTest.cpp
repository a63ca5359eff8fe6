/*
 * Pins down the entry and exit lines that a TraceScope writes when it is created and destroyed.
 * Small traced operations run against a RecordingLogger, which takes the lines of the current
 * thread from its construction on, so each test builds it before a scope opens. Afterwards the
 * recorded texts, levels, categories and number of asks are compared. Further cases cover missing
 * loggers, thresholds that change inside a scope, exceptions, and loggers that themselves throw.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TraceScope.h>

#include "testkit/RecordingLogger.h"

using nolt::test::RecordingLogger;
using nolt::tools::logging::Logger;
using nolt::util::logLine;
using nolt::util::TraceScope;

using Texts = std::vector<std::string>;

namespace {

// A traced operation as the framework writes them: a scope, a progress line, optionally a throw.
void tracedOperation(bool fail) {
    // The scope must be held in a named variable: the exit line is written when it is destroyed,
    // so a discarded temporary would write it before the progress line.
    const auto trace = TraceScope::open("NOlTPluginManager::ladePlugins");
    logLine(NOLT_LOG_INFO, "Plugins geladen: ", 3);
    if (fail) {
        throw std::runtime_error("abgebrochen");
    }
}

void innerOperation() {
    const auto trace = TraceScope::open("Innen::arbeite");
    logLine(NOLT_LOG_TRACE, "innen");
}

void outerOperation() {
    const auto trace = TraceScope::open("Aussen::arbeite");
    innerOperation();
    // Runs after the inner scope has ended, so this line lands between the two exit lines.
    logLine(NOLT_LOG_TRACE, "aussen");
}

// Records like RecordingLogger until told to fail every write.
class ThrowingLogger : public RecordingLogger {
  public:
    // Called once the entry line is recorded, so that only the later exit line meets the failure.
    void startThrowing() { m_throwing = true; }
    nolt_fehlercode writeToLog(const std::string& text, nolt_log_level_t level,
                               nolt::tools::logging::LogCategory category) override {
        // Throws before passing the line on, so a failed line never shows up in texts().
        if (m_throwing) {
            throw std::runtime_error("Logger defekt");
        }
        return RecordingLogger::writeToLog(text, level, category);
    }

  private:
    bool m_throwing = false;
};

}  // namespace

TEST(TraceScope, WritesTheExactEntryAndExitLinesAtLevel1Category14) {
    const RecordingLogger logger;
    tracedOperation(false);
    // Fatal on a wrong count, because the checks below index the first three lines directly.
    ASSERT_EQ(logger.lines().size(), 3U);
    EXPECT_EQ(logger.texts(),
              (Texts{"{{ Einstieg >>NOlTPluginManager::ladePlugins<< ", "Plugins geladen: 3",
                     "}} Ausstieg >>NOlTPluginManager::ladePlugins<< "}));
    for (const auto& line : logger.lines()) {
        EXPECT_EQ(line.category, 14);
    }
    EXPECT_EQ(logger.lines()[0].level, 1);
    EXPECT_EQ(logger.lines()[1].level, 2);
    EXPECT_EQ(logger.lines()[2].level, 1);
}

TEST(TraceScope, ConstructorUsesTheGivenLoggerCategoryAndLevel) {
    RecordingLogger logger;
    // With the thread logger cleared after the recorder is built, the lines can arrive only
    // through the pointer given to the constructor.
    Logger::setThreadLogger(nullptr);
    {
        // The inner block ends the scope, so the exit line is already there when the lines are
        // counted.
        const TraceScope trace(&logger, nolt::tools::logging::LOG_CATEGORY_ALLGEMEIN,
                               NOLT_LOG_WARNUNG, "A::b");
    }
    ASSERT_EQ(logger.lines().size(), 2U);
    for (const auto& line : logger.lines()) {
        EXPECT_EQ(line.category, 0);
        EXPECT_EQ(line.level, 3);
    }
    EXPECT_EQ(logger.texts(), (Texts{"{{ Einstieg >>A::b<< ", "}} Ausstieg >>A::b<< "}));
}

TEST(TraceScope, EmptyAndNullNamesGiveEmptyNameLines) {
    const RecordingLogger logger;
    // Each pass destroys its scope at the end of the body, so two names give four lines. The cast
    // is needed because a plain nullptr beside a string literal would leave the list without a
    // common type.
    for (const char* name : {"", static_cast<const char*>(nullptr)}) {
        const auto trace = TraceScope::open(name);
    }
    EXPECT_EQ(logger.texts(), (Texts{"{{ Einstieg >><< ", "}} Ausstieg >><< ", "{{ Einstieg >><< ",
                                     "}} Ausstieg >><< "}));
}

TEST(TraceScope, WithoutThreadLoggerTheOperationRunsAndNothingIsAsked) {
    RecordingLogger logger;
    // Must come after the recorder is built, since its construction makes it the receiver of this
    // thread's lines.
    Logger::setThreadLogger(nullptr);
    tracedOperation(false);
    EXPECT_THROW(tracedOperation(true), std::runtime_error);
    EXPECT_TRUE(logger.lines().empty());
    // Not even the question whether a level is wanted may reach a logger that is no longer the
    // thread's.
    EXPECT_EQ(logger.askCount(), 0);
}

TEST(TraceScope, Level1UnwantedButLevel2WantedWritesOnlyTheProgressLine) {
    const RecordingLogger logger(2);
    tracedOperation(false);
    EXPECT_EQ(logger.texts(), (Texts{"Plugins geladen: 3"}));
    // Entry, progress and exit line each ask once; with the threshold at 2 only the level 2
    // progress line passes.
    EXPECT_EQ(logger.askCount(), 3);
}

TEST(TraceScope, ExitLineIsWrittenBeforeTheExceptionReachesTheCaller) {
    const RecordingLogger logger;
    try {
        tracedOperation(true);
        // Reached only if nothing was thrown; without it the test would pass with none of its
        // checks run.
        FAIL() << "the operation should have thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "abgebrochen");
        // Checked inside the handler: unwinding destroys the scope before the handler starts, so
        // the exit line must already be recorded.
        EXPECT_EQ(logger.texts(),
                  (Texts{"{{ Einstieg >>NOlTPluginManager::ladePlugins<< ", "Plugins geladen: 3",
                         "}} Ausstieg >>NOlTPluginManager::ladePlugins<< "}));
    }
}

TEST(TraceScope, ExitLineAsksTheLoggerAgain) {
    {
        SCOPED_TRACE("starts wanting level 1 inside the operation");
        RecordingLogger logger(2);
        {
            const auto trace = TraceScope::open("A::b");
            // The entry line was refused at threshold 2. The exit line now passes, which shows
            // that the scope does not reuse the answer it got at its start.
            logger.setMinimumLevel(1);
        }
        EXPECT_EQ(logger.texts(), (Texts{"}} Ausstieg >>A::b<< "}));
    }
    {
        SCOPED_TRACE("stops wanting level 1 inside the operation");
        RecordingLogger logger(1);
        {
            const auto trace = TraceScope::open("A::b");
            logger.setMinimumLevel(2);
        }
        EXPECT_EQ(logger.texts(), (Texts{"{{ Einstieg >>A::b<< "}));
    }
}

TEST(TraceScope, ExitLineGoesToTheLoggerOfTheScopesStart) {
    const RecordingLogger first;
    {
        const auto trace = TraceScope::open("A::b");
        // Takes over as the thread's logger while the scope is open. Being declared after the
        // scope, it is destroyed first, so an exit line sent to it would reach a dead object.
        const RecordingLogger second;
        logLine(NOLT_LOG_INFO, "zweiter");
        EXPECT_EQ(second.texts(), (Texts{"zweiter"}));
    }
    EXPECT_EQ(first.texts(), (Texts{"{{ Einstieg >>A::b<< ", "}} Ausstieg >>A::b<< "}));
}

TEST(TraceScope, NestedScopesWriteTheirLinesInCallOrder) {
    const RecordingLogger logger;
    outerOperation();
    EXPECT_EQ(
        logger.texts(),
        (Texts{"{{ Einstieg >>Aussen::arbeite<< ", "{{ Einstieg >>Innen::arbeite<< ", "innen",
               "}} Ausstieg >>Innen::arbeite<< ", "aussen", "}} Ausstieg >>Aussen::arbeite<< "}));
}

TEST(TraceScope, LoggerThrowingFromTheExitLineDoesNotEndTheProcess) {
    // A destructor is noexcept by default, so an exception leaving it would end the process
    // through std::terminate. The scope therefore has to swallow what the logger throws, both on a
    // normal exit and during unwinding.
    ThrowingLogger logger;
    {
        SCOPED_TRACE("normal return");
        const auto trace = TraceScope::open("A::b");
        logger.startThrowing();
    }
    ThrowingLogger unwinding;
    try {
        const auto trace = TraceScope::open("A::c");
        unwinding.startThrowing();
        // The scope is destroyed while this exception is in flight, and it must still reach the
        // handler unchanged.
        throw std::logic_error("eigener Fehler");
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "eigener Fehler");
    } catch (const std::runtime_error&) {
        ADD_FAILURE() << "the logger's exception replaced the operation's own";
    }
    // Only the entry lines are left, as both exit lines failed before they were recorded.
    EXPECT_EQ(logger.texts(), (Texts{"{{ Einstieg >>A::b<< "}));
    EXPECT_EQ(unwinding.texts(), (Texts{"{{ Einstieg >>A::c<< "}));
}

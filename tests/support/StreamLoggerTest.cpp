// The core's ready logger: its line format and level filter, and that a logger destroyed while it
// is installed leaves no dangling thread logger behind.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include <noltapi/Logger.h>
#include <noltapi/StreamLogger.h>
#include <noltplugin/support/LogLine.h>

using nolt::tools::logging::Logger;
using nolt::tools::logging::StreamLogger;

namespace {

// Restores the thread logger found at the start, so that a failing case leaves no stale pointer.
struct ThreadLoggerRestore {
    Logger* const previous = Logger::getThreadLogger();
    ~ThreadLoggerRestore() { Logger::setThreadLogger(previous); }
};

}  // namespace

TEST(StreamLogger, WritesOneLinePerCallFromItsMinimumLevelOn) {
    const ThreadLoggerRestore restore;
    std::ostringstream out;
    StreamLogger logger(out, NOLT_LOG_INFO);
    Logger::setThreadLogger(&logger);
    nolt::util::logLine(NOLT_LOG_TRACE, "Detail");
    nolt::util::logLine(NOLT_LOG_INFO, "Fortschritt");
    nolt::util::logLine(NOLT_LOG_FEHLER, "Fehler ", 4);
    Logger::setThreadLogger(nullptr);
    EXPECT_EQ(out.str(), "[2] Fortschritt\n[4] Fehler 4\n");
}

// A host that returns from main with a logger on its stack: the logger goes before the framework's
// teardown, which must then find no logger instead of a destroyed one.
TEST(StreamLogger, DestroyedWhileInstalledItRemovesItselfAndLeavesOthersAlone) {
    const ThreadLoggerRestore restore;
    std::ostringstream out;
    struct Case {
        const char* name;
        bool installItself;
        bool otherInstalled;
    };
    for (const Case& c :
         {Case{"installed", true, false}, Case{"another one installed", false, true},
          Case{"none installed", false, false}}) {
        SCOPED_TRACE(c.name);
        StreamLogger other(out, NOLT_LOG_INFO);
        Logger::setThreadLogger(c.otherInstalled ? &other : nullptr);
        auto logger = std::make_unique<StreamLogger>(out, NOLT_LOG_INFO);
        if (c.installItself) {
            Logger::setThreadLogger(logger.get());
        }
        logger.reset();
        EXPECT_EQ(Logger::getThreadLogger(), c.otherInstalled ? &other : nullptr);
        // A line after the logger went is simply not written.
        nolt::util::logLine(NOLT_LOG_FEHLER, "nach dem Logger");
        Logger::setThreadLogger(nullptr);
    }
    EXPECT_EQ(out.str(), "[4] nach dem Logger\n");
}

// The same holds for every logger, since Logger itself removes the object.
TEST(StreamLogger, AnyLoggerDestroyedWhileInstalledRemovesItself) {
    const ThreadLoggerRestore restore;
    auto logger = std::make_unique<Logger>();
    Logger::setThreadLogger(logger.get());
    logger.reset();
    EXPECT_EQ(Logger::getThreadLogger(), nullptr);
}

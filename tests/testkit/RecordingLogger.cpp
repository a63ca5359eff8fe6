/*
 * Takes the place of the thread logger, keeps each line written to it and hands the texts back,
 * all or by level. The logger found at construction returns at destruction, so nested recorders
 * must go in reverse order of their making.
 */
#include "testkit/RecordingLogger.h"

namespace nolt {
namespace test {

RecordingLogger::RecordingLogger(int minimumLevel)
    : m_minimumLevel(minimumLevel), m_previous(Logger::getThreadLogger()) {
    Logger::setThreadLogger(this);
}

RecordingLogger::~RecordingLogger() { Logger::setThreadLogger(m_previous); }

bool RecordingLogger::toBeLogged(nolt::tools::logging::LogCategory /*category*/,
                                 nolt_log_level_t level) const {
    // Refused questions count too; the counter is mutable because asking is const.
    ++m_askCount;
    return level >= m_minimumLevel;
}

// Stores the line without looking at m_minimumLevel: the threshold acts only on callers that ask
// toBeLogged first.
nolt_fehlercode RecordingLogger::writeToLog(const std::string& text, nolt_log_level_t level,
                                            nolt::tools::logging::LogCategory category) {
    m_lines.push_back(LoggedLine{text, level, category});
    return NOLT_OK;
}

std::vector<std::string> RecordingLogger::texts() const {
    std::vector<std::string> result;
    for (const LoggedLine& line : m_lines) {
        result.push_back(line.text);
    }
    return result;
}

std::vector<std::string> RecordingLogger::texts(int level) const {
    std::vector<std::string> result;
    for (const LoggedLine& line : m_lines) {
        if (line.level == level) {
            result.push_back(line.text);
        }
    }
    return result;
}

}  // namespace test
}  // namespace nolt

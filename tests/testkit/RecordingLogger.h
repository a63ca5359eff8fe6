// Test logger that records every line it is given, with level and category, and counts how often
// it was asked; set as the thread logger for the lifetime of the object.
#ifndef TESTS_TESTKIT_RECORDINGLOGGER_H
#define TESTS_TESTKIT_RECORDINGLOGGER_H

#include <string>
#include <vector>

#include <noltapi/Logger.h>

namespace nolt {
namespace test {

struct LoggedLine {
    std::string text;
    nolt_log_level_t level;
    nolt::tools::logging::LogCategory category;
};

class RecordingLogger : public nolt::tools::logging::Logger {
  public:
    // Lines from minimumLevel on are wanted; installs itself as the thread logger.
    explicit RecordingLogger(int minimumLevel = 1);
    ~RecordingLogger() override;
    RecordingLogger(const RecordingLogger&) = delete;
    RecordingLogger& operator=(const RecordingLogger&) = delete;

    bool toBeLogged(nolt::tools::logging::LogCategory category,
                    nolt_log_level_t level) const override;
    nolt_fehlercode writeToLog(const std::string& text, nolt_log_level_t level,
                               nolt::tools::logging::LogCategory category) override;

    void setMinimumLevel(int level) { m_minimumLevel = level; }
    const std::vector<LoggedLine>& lines() const { return m_lines; }
    std::vector<std::string> texts() const;
    // Texts of the lines at exactly this level.
    std::vector<std::string> texts(int level) const;
    int askCount() const { return m_askCount; }
    void clear() { m_lines.clear(); }

  private:
    int m_minimumLevel;
    mutable int m_askCount = 0;
    std::vector<LoggedLine> m_lines;
    nolt::tools::logging::Logger* m_previous;
};

}  // namespace test
}  // namespace nolt

#endif

// A ready logger for hosts and tools: writes every line from a minimum level on to a stream,
// one line per call, as "[level] text". The stream must outlive the logger. Destroyed while it is
// the calling thread's logger, it removes itself there (see Logger), so a host that returns from
// main with one on its stack leaves no dangling logger for the framework's teardown.
#ifndef NOLTAPI_STREAMLOGGER_H
#define NOLTAPI_STREAMLOGGER_H

#include <iosfwd>

#include <noltapi/Logger.h>

namespace nolt {
namespace tools {
namespace logging {

class NOLTAPI_EXPORT StreamLogger : public Logger {
  public:
    StreamLogger(std::ostream& out, nolt_log_level_t minimumLevel);

    bool toBeLogged(LogCategory category, nolt_log_level_t level) const override;
    nolt_fehlercode writeToLog(const std::string& text, nolt_log_level_t level,
                               LogCategory category) override;

  private:
    std::ostream& m_out;
    nolt_log_level_t m_minimumLevel;
};

}  // namespace logging
}  // namespace tools
}  // namespace nolt

#endif

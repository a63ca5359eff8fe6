/*
 * Writes log lines to a borrowed stream. The level filter sits in toBeLogged() alone; writeToLog()
 * prints whatever it is given, so callers ask first.
 */
#include <noltapi/StreamLogger.h>

#include <ostream>

namespace nolt {
namespace tools {
namespace logging {

StreamLogger::StreamLogger(std::ostream& out, nolt_log_level_t minimumLevel)
    : m_out(out), m_minimumLevel(minimumLevel) {}

bool StreamLogger::toBeLogged(LogCategory /*category*/, nolt_log_level_t level) const {
    return level >= m_minimumLevel;
}

nolt_fehlercode StreamLogger::writeToLog(const std::string& text, nolt_log_level_t level,
                                         LogCategory /*category*/) {
    m_out << '[' << static_cast<int>(level) << "] " << text << '\n';
    // Flushed per line, so a later crash does not lose lines still in the stream's buffer.
    m_out.flush();
    return NOLT_OK;
}

}  // namespace logging
}  // namespace tools
}  // namespace nolt

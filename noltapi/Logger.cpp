/*
 * Keeps one unowned logger pointer per thread and a base logger that declines every line and, if
 * written to anyway, drops it and reports success.
 */
#include <noltapi/Logger.h>

namespace nolt {
namespace tools {
namespace logging {

namespace {
thread_local Logger* t_threadLogger = nullptr;
}

Logger::~Logger() {
    // Without the comparison, destroying one logger would remove another that is installed here.
    if (t_threadLogger == this) {
        t_threadLogger = nullptr;
    }
}

Logger* Logger::getThreadLogger() { return t_threadLogger; }

void Logger::setThreadLogger(Logger* logger) { t_threadLogger = logger; }

bool Logger::toBeLogged(LogCategory /*category*/, nolt_log_level_t /*level*/) const {
    return false;
}

nolt_fehlercode Logger::writeToLog(const std::string& /*text*/, nolt_log_level_t /*level*/,
                                   LogCategory /*category*/) {
    return NOLT_OK;
}

}  // namespace logging
}  // namespace tools
}  // namespace nolt

// The core library's logger interface. Every thread has its own logger pointer, set by the host
// and null by default; the framework writes all its lines through it.
//
// The pointer is not owned. A host keeps the logger alive as long as it is installed: until the
// framework's teardown, which runs when the framework library is unloaded (at the latest when the
// process ends) and writes lines as well, or it removes the logger with setThreadLogger(nullptr)
// before the logger dies. A logger that is destroyed while it is the destroying thread's logger
// removes itself there; on every other thread it was installed on, the host removes it.
#ifndef NOLTAPI_LOGGER_H
#define NOLTAPI_LOGGER_H

#include <string>

#include <noltapi/NoltTypes.h>
#include <noltapi/noltapi_export.h>

namespace nolt {
namespace tools {
namespace logging {

class NOLTAPI_EXPORT Logger {
  public:
    // Removes the logger as the calling thread's logger if it is installed there.
    virtual ~Logger();

    // The calling thread's logger, or null when none is set.
    static Logger* getThreadLogger();
    // Sets the calling thread's logger; not owned, null switches logging off.
    static void setThreadLogger(Logger* logger);

    // Whether a line of that category and level is wanted. The base wants nothing.
    virtual bool toBeLogged(LogCategory category, nolt_log_level_t level) const;
    virtual nolt_fehlercode writeToLog(const std::string& text, nolt_log_level_t level,
                                       LogCategory category);
};

}  // namespace logging
}  // namespace tools
}  // namespace nolt

#endif

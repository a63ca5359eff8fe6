// Installs a logger as the calling thread's logger for its own lifetime and puts the previous
// one back afterwards, so the framework never writes to a logger that is gone.
#ifndef NOLT_TOOLS_THREADLOGGERINSTALLATION_H
#define NOLT_TOOLS_THREADLOGGERINSTALLATION_H

#include <noltapi/Logger.h>

namespace nolt {
namespace host {

class ThreadLoggerInstallation {
  public:
    explicit ThreadLoggerInstallation(nolt::tools::logging::Logger& logger);
    ~ThreadLoggerInstallation();
    ThreadLoggerInstallation(const ThreadLoggerInstallation&) = delete;
    ThreadLoggerInstallation& operator=(const ThreadLoggerInstallation&) = delete;

  private:
    nolt::tools::logging::Logger* previous;
};

}  // namespace host
}  // namespace nolt

#endif

/*
 * Replaces the calling thread's logger for an object's lifetime: the constructor remembers the
 * previous one and the destructor puts it back.
 */
#include "ThreadLoggerInstallation.h"

namespace nolt {
namespace host {

ThreadLoggerInstallation::ThreadLoggerInstallation(nolt::tools::logging::Logger& logger)
    : previous(nolt::tools::logging::Logger::getThreadLogger()) {
    nolt::tools::logging::Logger::setThreadLogger(&logger);
}

ThreadLoggerInstallation::~ThreadLoggerInstallation() {
    nolt::tools::logging::Logger::setThreadLogger(previous);
}

}  // namespace host
}  // namespace nolt

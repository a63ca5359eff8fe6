/*
 * Remembers the thread's logger before replacing it, so nested scopes must end in reverse order of
 * their creation.
 */
#include "ThreadLoggerScope.h"

namespace nolt {
namespace example {

using nolt::tools::logging::Logger;

ThreadLoggerScope::ThreadLoggerScope(Logger& logger) : previous(Logger::getThreadLogger()) {
    Logger::setThreadLogger(&logger);
}

ThreadLoggerScope::~ThreadLoggerScope() { Logger::setThreadLogger(previous); }

}  // namespace example
}  // namespace nolt

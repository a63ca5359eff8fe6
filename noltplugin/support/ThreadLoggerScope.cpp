/*
 * Swaps the calling thread's logger in and out; nested scopes must end in reverse order to restore
 * each other's.
 */
#include <noltplugin/support/ThreadLoggerScope.h>

namespace nolt {
namespace util {

using nolt::tools::logging::Logger;

ThreadLoggerScope::ThreadLoggerScope(Logger& logger) noexcept
    : m_vorher(Logger::getThreadLogger()) {
    Logger::setThreadLogger(&logger);
}

ThreadLoggerScope::~ThreadLoggerScope() { Logger::setThreadLogger(m_vorher); }

}  // namespace util
}  // namespace nolt

// Makes a logger the calling thread's logger for the scope's lifetime and puts the previous one
// back at its end, on every path. The framework writes its lines to the thread logger of whichever
// thread calls it, so a logger must stay installed, and alive, for as long as that thread calls in,
// and be taken out before it is destroyed: a scope declared after the logger does both. For hosts
// (see docs/embedding.md); the framework itself never installs a logger.
#ifndef NOLTPLUGIN_SUPPORT_THREADLOGGERSCOPE_H
#define NOLTPLUGIN_SUPPORT_THREADLOGGERSCOPE_H

#include <noltapi/Logger.h>
#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace util {

class NOLTPLUGIN_EXPORT ThreadLoggerScope {
  public:
    // Installs the logger on the calling thread; it stays the caller's.
    explicit ThreadLoggerScope(nolt::tools::logging::Logger& logger) noexcept;
    // Puts back what was installed before. Must end on the thread that made it.
    ~ThreadLoggerScope();
    ThreadLoggerScope(const ThreadLoggerScope&) = delete;
    ThreadLoggerScope& operator=(const ThreadLoggerScope&) = delete;

  private:
    nolt::tools::logging::Logger* const m_vorher;
};

}  // namespace util
}  // namespace nolt

#endif

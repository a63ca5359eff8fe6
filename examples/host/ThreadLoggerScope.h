// Makes a logger the calling thread's logger for the scope's lifetime and puts the previous one
// back at its end. The framework writes its lines to the thread logger of whichever thread calls
// it, so the logger must stay installed, and alive, for as long as that thread calls in, and be
// taken out before it is destroyed.
#ifndef NOLT_EXAMPLE_HOST_THREADLOGGERSCOPE_H
#define NOLT_EXAMPLE_HOST_THREADLOGGERSCOPE_H

#include <noltapi/Logger.h>

namespace nolt {
namespace example {

class ThreadLoggerScope {
  public:
    explicit ThreadLoggerScope(nolt::tools::logging::Logger& logger);
    ~ThreadLoggerScope();
    ThreadLoggerScope(const ThreadLoggerScope&) = delete;
    ThreadLoggerScope& operator=(const ThreadLoggerScope&) = delete;

  private:
    nolt::tools::logging::Logger* const previous;
};

}  // namespace example
}  // namespace nolt

#endif

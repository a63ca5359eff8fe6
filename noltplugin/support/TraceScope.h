// Trace scope of a traced operation: writes "{{ Einstieg >>name<< " when it is created and
// "}} Ausstieg >>name<< " when it goes, also when an exception leaves the operation. Most
// operations of the framework open one with TraceScope::open("Class::operation").
#ifndef NOLTPLUGIN_SUPPORT_TRACESCOPE_H
#define NOLTPLUGIN_SUPPORT_TRACESCOPE_H

#include <noltapi/Logger.h>
#include <noltapi/NoltTypes.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/support/LogLine.h>

namespace nolt {
namespace util {

class NOLTPLUGIN_EXPORT TraceScope {
  public:
    // The logger may be null (then nothing is written); the name is not copied and must outlive
    // the scope, as a string literal does. A line is built only when the logger wants it.
    TraceScope(nolt::tools::logging::Logger* logger, nolt::tools::logging::LogCategory category,
               nolt_log_level_t level, const char* name);
    // Asks the logger again: the exit line is written if it is wanted now. Never throws.
    ~TraceScope();

    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;
    TraceScope(TraceScope&&) = delete;
    TraceScope& operator=(TraceScope&&) = delete;

    // A scope on the calling thread's logger, category 14, level 1:
    // const auto trace = TraceScope::open("NOlTPluginManager::ladePlugins");
    [[nodiscard]] static TraceScope open(const char* name);

  private:
    nolt::tools::logging::Logger* const m_logger;
    const nolt::tools::logging::LogCategory m_category;
    const nolt_log_level_t m_level;
    const char* const m_name;
};

}  // namespace util
}  // namespace nolt

#endif

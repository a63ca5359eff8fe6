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

// A scope asks its logger at entry and again at exit; that question is inline, so that a line
// nobody wants costs the logger's answer and no further call. Only a wanted line leaves it.
class NOLTPLUGIN_EXPORT TraceScope {
  public:
    // The logger may be null (then nothing is written); the name is not copied and must outlive
    // the scope, as a string literal does. A line is built only when the logger wants it.
    TraceScope(nolt::tools::logging::Logger* const logger,
               const nolt::tools::logging::LogCategory category, const nolt_log_level_t level,
               const char* const name)
        : m_logger(logger), m_category(category), m_level(level), m_name(name) {
        if (m_logger != nullptr && m_logger->toBeLogged(m_category, m_level)) {
            writeLine(true);
        }
    }
    // Asks the logger again: the exit line is written if it is wanted now. Never throws.
    ~TraceScope() {
        // The destructor also runs while an exception leaves the traced operation; a failing
        // logger must not turn that into std::terminate.
        try {
            if (m_logger != nullptr && m_logger->toBeLogged(m_category, m_level)) {
                writeLine(false);
            }
        } catch (...) {
            // Logging reports no failure to the traced operation.
        }
    }

    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;
    TraceScope(TraceScope&&) = delete;
    TraceScope& operator=(TraceScope&&) = delete;

    // A scope on the calling thread's logger, category 14, level 1:
    // const auto trace = TraceScope::open("NOlTPluginManager::ladePlugins");
    [[nodiscard]] static TraceScope open(const char* const name) {
        return TraceScope(nolt::tools::logging::Logger::getThreadLogger(), kLogCategory,
                          NOLT_LOG_TRACE, name);
    }

  private:
    // Builds the entry or exit line and hands it to the logger.
    void writeLine(bool entry) const;

    nolt::tools::logging::Logger* const m_logger;
    const nolt::tools::logging::LogCategory m_category;
    const nolt_log_level_t m_level;
    const char* const m_name;
};

}  // namespace util
}  // namespace nolt

#endif

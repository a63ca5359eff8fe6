#include <noltplugin/support/TraceScope.h>

#include <locale>
#include <sstream>

namespace nolt {
namespace util {

namespace {

using nolt::tools::logging::LogCategory;
using nolt::tools::logging::Logger;

const char* const kEntryPrefix = "{{ Einstieg >>";
const char* const kExitPrefix = "}} Ausstieg >>";
const char* const kNameSuffix = "<< ";

bool wanted(const Logger* const logger, const LogCategory category, const nolt_log_level_t level) {
    return logger != nullptr && logger->toBeLogged(category, level);
}

// Kept out of line: the stream's frame would otherwise be set up on every scope, wanted or not.
[[gnu::noinline]] void writeScopeLine(Logger* const logger, const LogCategory category,
                                      const nolt_log_level_t level, const char* const prefix,
                                      const char* const name) {
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << prefix << (name != nullptr ? name : "") << kNameSuffix;
    static_cast<void>(logger->writeToLog(line.str(), level, category));
}

}  // namespace

TraceScope::TraceScope(Logger* const logger, const LogCategory category,
                       const nolt_log_level_t level, const char* const name)
    : m_logger(logger), m_category(category), m_level(level), m_name(name) {
    if (wanted(m_logger, m_category, m_level)) {
        writeScopeLine(m_logger, m_category, m_level, kEntryPrefix, m_name);
    }
}

TraceScope::~TraceScope() {
    // The destructor also runs while an exception leaves the traced operation; a failing logger
    // must not turn that into std::terminate.
    try {
        if (wanted(m_logger, m_category, m_level)) {
            writeScopeLine(m_logger, m_category, m_level, kExitPrefix, m_name);
        }
    } catch (...) {
        // Logging reports no failure to the traced operation.
    }
}

TraceScope TraceScope::open(const char* const name) {
    return TraceScope(Logger::getThreadLogger(), kLogCategory, NOLT_LOG_TRACE, name);
}

}  // namespace util
}  // namespace nolt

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

void writeScopeLine(Logger* const logger, const LogCategory category, const nolt_log_level_t level,
                    const char* const prefix, const char* const name) {
    if (logger == nullptr || !logger->toBeLogged(category, level)) {
        return;
    }
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << prefix << (name != nullptr ? name : "") << kNameSuffix;
    static_cast<void>(logger->writeToLog(line.str(), level, category));
}

}  // namespace

TraceScope::TraceScope(Logger* const logger, const LogCategory category,
                       const nolt_log_level_t level, const char* const name)
    : m_logger(logger), m_category(category), m_level(level), m_name(name) {
    writeScopeLine(m_logger, m_category, m_level, kEntryPrefix, m_name);
}

TraceScope::~TraceScope() {
    // The destructor also runs while an exception leaves the traced operation; a failing logger
    // must not turn that into std::terminate.
    try {
        writeScopeLine(m_logger, m_category, m_level, kExitPrefix, m_name);
    } catch (...) {
        // Logging reports no failure to the traced operation.
    }
}

TraceScope TraceScope::open(const char* const name) {
    return TraceScope(Logger::getThreadLogger(), kLogCategory, NOLT_LOG_TRACE, name);
}

}  // namespace util
}  // namespace nolt

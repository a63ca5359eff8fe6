/*
 * Builds a scope's entry or exit line and passes it to the logger, whose answer is ignored.
 */
#include <noltplugin/support/TraceScope.h>

#include <locale>
#include <sstream>

namespace nolt {
namespace util {

namespace {

const char* const kEntryPrefix = "{{ Einstieg >>";
const char* const kExitPrefix = "}} Ausstieg >>";
const char* const kNameSuffix = "<< ";

}  // namespace

void TraceScope::writeLine(const bool entry) const {
    std::ostringstream line;
    line.imbue(std::locale::classic());
    // A null name is written as empty text, since streaming a null char pointer is undefined.
    line << (entry ? kEntryPrefix : kExitPrefix) << (m_name != nullptr ? m_name : "")
         << kNameSuffix;
    static_cast<void>(m_logger->writeToLog(line.str(), m_level, m_category));
}

}  // namespace util
}  // namespace nolt

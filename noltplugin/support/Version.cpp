/*
 * Parses, compares and prints version numbers. Every constructor leaves at least four components
 * in the vector, and compare and toString rely on that by indexing the first four unchecked.
 * Further components are kept but show only in getComponents. The six operators all go through
 * compare, so they cannot disagree.
 */
#include <noltplugin/support/Version.h>

#include <cstring>
#include <ostream>

#include <boost/lexical_cast.hpp>

namespace nolt {
namespace util {

namespace {

constexpr std::size_t kComparedComponents = 4;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Version::Version() : m_components(kComparedComponents, 0) {}

Version::Version(const std::string& text) { parse(text.data(), text.size()); }

Version::Version(const char* text) {
    if (text == nullptr) {
        parse("", 0);
    } else {
        parse(text, std::strlen(text));
    }
}

// The casts wrap values above 32767: 40000 is held as -25536 and so orders below 0, while the same
// number in a text ends the parse.
Version::Version(std::uint16_t major, std::uint16_t minor, std::uint16_t release,
                 std::uint16_t build)
    : m_components{static_cast<std::int16_t>(major), static_cast<std::int16_t>(minor),
                   static_cast<std::int16_t>(release), static_cast<std::int16_t>(build)} {}

Version::~Version() = default;

// For "38, 4.2" the runs 38, 4 and 2 are stored and one 0 is added. A minus sign only separates,
// so parsed components are never negative.
void Version::parse(const char* text, std::size_t length) {
    m_components.clear();
    std::size_t position = 0;
    while (position < length) {
        if (!isDigit(text[position])) {
            ++position;
            continue;
        }
        const std::size_t runStart = position;
        while (position < length && isDigit(text[position])) {
            ++position;
        }
        // lexical_cast throws when the run exceeds std::int16_t: "1.40000.3" stops at 40000 and,
        // once padded, becomes 1, 0, 0, 0.
        try {
            m_components.push_back(
                boost::lexical_cast<std::int16_t>(text + runStart, position - runStart));
        } catch (const boost::bad_lexical_cast&) {
            break;
        }
    }
    if (m_components.size() < kComparedComponents) {
        m_components.resize(kComparedComponents, 0);
    }
}

// The first difference decides, so 1, 9, 0, 0 is lower than 1, 10, 0, 0; "1, 2, 3, 4, 5" equals
// "1, 2, 3, 4".
int Version::compare(const Version& a, const Version& b) {
    for (std::size_t i = 0; i < kComparedComponents; ++i) {
        const std::int16_t left = a.m_components[i];
        const std::int16_t right = b.m_components[i];
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return 0;
}

bool Version::operator==(const Version& other) const { return compare(*this, other) == 0; }
bool Version::operator!=(const Version& other) const { return compare(*this, other) != 0; }
bool Version::operator<(const Version& other) const { return compare(*this, other) < 0; }
bool Version::operator<=(const Version& other) const { return compare(*this, other) <= 0; }
bool Version::operator>(const Version& other) const { return compare(*this, other) > 0; }
bool Version::operator>=(const Version& other) const { return compare(*this, other) >= 0; }

std::string Version::toString() const {
    std::string text;
    for (std::size_t i = 0; i < kComparedComponents; ++i) {
        if (i > 0) {
            text += ", ";
        }
        // std::to_string ignores the locale, so no grouping can creep in.
        text += std::to_string(m_components[i]);
    }
    return text;
}

const std::vector<std::int16_t>& Version::getComponents() const { return m_components; }

std::ostream& operator<<(std::ostream& out, const Version& version) {
    return out << version.toString();
}

}  // namespace util
}  // namespace nolt

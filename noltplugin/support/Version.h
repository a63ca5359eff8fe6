// Version number of a library, parsed from texts such as "38, 4, 2, 0". The plugin record's version
// check and the extension registry compare plugins' product versions with it.
#ifndef NOLTPLUGIN_SUPPORT_VERSION_H
#define NOLTPLUGIN_SUPPORT_VERSION_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace util {

class NOLTPLUGIN_EXPORT Version {
  public:
    // Components 0, 0, 0, 0.
    Version();
    // Every run of ASCII digits is one component, any other byte separates. A run above 32767
    // ends the parse, keeping the components before it. Fewer than four components are padded
    // with 0; more stay. Malformed text is not an error.
    explicit Version(const std::string& text);
    // A null pointer parses as the empty text.
    explicit Version(const char* text);
    // Exactly these four components, most significant first, stored as signed 16-bit values.
    Version(std::uint16_t major, std::uint16_t minor, std::uint16_t release, std::uint16_t build);
    virtual ~Version();

    // No move operations: a moved-from version would lose its four components, so moving
    // copies.
    Version(const Version&) = default;
    Version& operator=(const Version&) = default;

    // -1, 0 or 1 as a is lower than, equal to or higher than b, over the first four components
    // compared as signed 16-bit numbers.
    static int compare(const Version& a, const Version& b);

    bool operator==(const Version& other) const;
    bool operator!=(const Version& other) const;
    bool operator<(const Version& other) const;
    bool operator<=(const Version& other) const;
    bool operator>(const Version& other) const;
    bool operator>=(const Version& other) const;

    // The first four components joined by ", ", e.g. "38, 4, 2, 0".
    std::string toString() const;
    // All components; at least four.
    const std::vector<std::int16_t>& getComponents() const;

  private:
    void parse(const char* text, std::size_t length);

    std::vector<std::int16_t> m_components;
};

NOLTPLUGIN_EXPORT std::ostream& operator<<(std::ostream& out, const Version& version);

}  // namespace util
}  // namespace nolt

#endif

#include <noltplugin/support/VersionInfo.h>

#include <array>
#include <cstddef>
#include <cstring>

#include <noltplugin/noltplugin_version.h>

namespace nolt {
namespace plugin {

namespace {

// A marker string: the prefix and the version text joined into one zero-terminated array at
// compile time, so the versions are written only once.
template <std::size_t PrefixSize, std::size_t TextSize>
constexpr std::array<char, PrefixSize + TextSize - 1> marker(const char (&prefix)[PrefixSize],
                                                             const char (&text)[TextSize]) {
    std::array<char, PrefixSize + TextSize - 1> result{};
    for (std::size_t i = 0; i + 1 < PrefixSize; ++i) {
        result[i] = prefix[i];
    }
    for (std::size_t i = 0; i < TextSize; ++i) {
        result[PrefixSize - 1 + i] = text[i];
    }
    return result;
}

// Marker strings that tools find in the built file: a section sign (UTF-8), a keyword, '=' and
// the version text. They must stay in the constant data whole, so they are kept as used arrays.
[[gnu::used]] constexpr auto kProductMarker =
    marker("\xC2\xA7NOLTVERSIONPROD=", kCoreProductVersion);
[[gnu::used]] constexpr auto kFileMarker = marker("\xC2\xA7NOLTVERSIONFILE=", kCoreFileVersion);

const char* textBehindEquals(const char* text) { return std::strchr(text, '=') + 1; }

}  // namespace

const char* const kCoreVersion = kCoreProductVersion;

nolt::tools::LibraryVersionInfo getVersionInfo() {
    return nolt::tools::LibraryVersionInfo("noltplugin", textBehindEquals(kProductMarker.data()),
                                           textBehindEquals(kFileMarker.data()));
}

}  // namespace plugin
}  // namespace nolt

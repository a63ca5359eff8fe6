#include <noltplugin/support/VersionInfo.h>

#include <cstring>

namespace nolt {
namespace plugin {

namespace {

// Marker strings that tools find in the built file: a section sign (UTF-8), a keyword, '=' and
// the version text. They must stay in the constant data whole, so they are kept as used arrays.
[[gnu::used]] const char kProductMarker[] = "\xC2\xA7NOLTVERSIONPROD=38, 4, 2, 0";
[[gnu::used]] const char kFileMarker[] = "\xC2\xA7NOLTVERSIONFILE=2023, 38, 4, 2";

const char* textBehindEquals(const char* marker) { return std::strchr(marker, '=') + 1; }

}  // namespace

const char* const kCoreVersion = "38, 4, 2, 0";

nolt::tools::LibraryVersionInfo getVersionInfo() {
    return nolt::tools::LibraryVersionInfo("noltplugin", textBehindEquals(kProductMarker),
                                           textBehindEquals(kFileMarker));
}

}  // namespace plugin
}  // namespace nolt

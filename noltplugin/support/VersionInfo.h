// The framework library's own name and versions: the texts that the version check and the
// registry compare against, and getVersionInfo(), which the core library calls.
#ifndef NOLTPLUGIN_SUPPORT_VERSIONINFO_H
#define NOLTPLUGIN_SUPPORT_VERSIONINFO_H

#include <noltapi/LibraryVersionInfo.h>
#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace plugin {

// The core version that every plugin's product version must equal: kCoreProductVersion of
// <noltplugin/noltplugin_version.h>, as this library was built with it.
extern NOLTPLUGIN_EXPORT const char* const kCoreVersion;

// Name "noltplugin", product version "38, 4, 2, 0", file version "2023, 38, 4, 2", the versions
// taken from the marker strings in the library's constant data.
NOLTPLUGIN_EXPORT nolt::tools::LibraryVersionInfo getVersionInfo();

}  // namespace plugin
}  // namespace nolt

#endif

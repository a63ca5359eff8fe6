// The file-name suffix of shared libraries on this platform, by which discovery recognises plugin
// files. Header only, so that test programs which do not link the framework read the same value.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_LIBRARYSUFFIX_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_LIBRARYSUFFIX_H

namespace nolt {
namespace util {
namespace platform {

#if defined(_WIN32)
inline constexpr char kLibrarySuffix[] = ".dll";
#else
inline constexpr char kLibrarySuffix[] = ".so";
#endif

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif

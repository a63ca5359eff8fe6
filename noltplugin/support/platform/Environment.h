// Operating-system half of the scanner's settings and its cache of verdicts: environment
// variables, read as the platform allows it safely, and the directory where a user's cache files
// belong by the platform's convention.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_ENVIRONMENT_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_ENVIRONMENT_H

#include <optional>
#include <string>

namespace nolt {
namespace util {
namespace platform {

// The variable's value; nothing when it is not set, and on POSIX also when the process runs with
// privileges its user lacks (secure_getenv). Windows: in the file-API code page.
std::optional<std::string> environmentValue(const char* name);

// POSIX: $XDG_CACHE_HOME when it is an absolute path, else the home directory's .cache ($HOME,
// else the user database). Windows: %LOCALAPPDATA%. Empty when none is known.
std::string userCacheDirectory();

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif

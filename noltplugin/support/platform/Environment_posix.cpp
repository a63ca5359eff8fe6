#include <noltplugin/support/platform/Environment.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace nolt {
namespace util {
namespace platform {

std::optional<std::string> environmentValue(const char* const name) {
    const char* const value = secure_getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string userCacheDirectory() {
    const std::optional<std::string> xdg = environmentValue("XDG_CACHE_HOME");
    if (xdg && !xdg->empty() && (*xdg)[0] == '/') {
        return *xdg;
    }
    std::optional<std::string> home = environmentValue("HOME");
    if (!home || home->empty() || (*home)[0] != '/') {
        // A process whose environment names no home, or runs with raised privileges, asks the
        // user database for the real user's.
        home.reset();
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
            home = std::string(found->pw_dir);
        }
    }
    if (!home) {
        return std::string();
    }
    return *home + "/.cache";
}

}  // namespace platform
}  // namespace util
}  // namespace nolt

#include <noltplugin/support/platform/DirectoryPermissions.h>

#include <sys/stat.h>

namespace nolt {
namespace util {
namespace platform {

bool isWritableByOthers(const std::string& directory) {
    struct stat status {};
    // stat, not lstat: what counts is the directory the walk went into.
    return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace platform
}  // namespace util
}  // namespace nolt

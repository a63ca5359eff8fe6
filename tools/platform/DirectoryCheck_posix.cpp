/*
 * Asks stat about the path, so one that it cannot examine, whether missing or out of reach, counts
 * as no directory.
 */
#include "DirectoryCheck.h"

#include <sys/stat.h>

#include <cerrno>

namespace nolt {
namespace host {
namespace platform {

bool isDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isAccessDenied(const std::uint32_t errorNumber) {
    return errorNumber == EACCES || errorNumber == EPERM;
}

}  // namespace platform
}  // namespace host
}  // namespace nolt

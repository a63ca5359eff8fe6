#include "DirectoryCheck.h"

#include <sys/stat.h>

namespace nolt {
namespace host {
namespace platform {

bool isDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace platform
}  // namespace host
}  // namespace nolt

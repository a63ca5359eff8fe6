// Whether users other than a directory's owner may put files into it. Plugin discovery names such
// a directory of the plugin tree: anyone who can write there can run code in every host. POSIX:
// write permission for the group or for others (the sticky bit does not help: new files can still
// be added). Windows: the directory has no DACL, or its DACL lets Everyone, Users or
// Authenticated Users add files or subdirectories, write its DACL or take it over.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_DIRECTORYPERMISSIONS_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_DIRECTORYPERMISSIONS_H

#include <string>

namespace nolt {
namespace util {
namespace platform {

// False also when the directory's permissions cannot be read.
bool isWritableByOthers(const std::string& directory);

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif

// Operating-system half of the scanner's cache of verdicts: the identity of a candidate file as
// its path names it now, by which a remembered verdict is known to belong to the same file.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_FILESTAMP_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_FILESTAMP_H

#include <string>

#include <noltapi/FileIdentity.h>

namespace nolt {
namespace util {
namespace platform {

// The identity that SharedLib keeps of a checked library, here taken by path; on Windows it also
// carries the change time.
using FileStamp = nolt::tools::FileIdentity;

// The stamp of the file the path names, links followed; false when there is no such file.
// Windows opens the file for it (without keeping anyone from deleting or renaming it).
bool fileStamp(const std::string& path, FileStamp& stamp);

// Whether the path names a file, without opening it: on Windows even a handle that allows deletion
// would keep a file deleted meanwhile in its directory until the handle is closed, and another
// process could not put a new file of that name there.
bool fileExists(const std::string& path);

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif

// Operating-system half of the scanner's cache of verdicts: the identity of a candidate file as
// its path names it now, by which a remembered verdict is known to belong to the same file.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_FILESTAMP_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_FILESTAMP_H

#include <cstdint>
#include <string>

namespace nolt {
namespace util {
namespace platform {

// POSIX: device, inode, size, modification and change time (nanoseconds since 1970). Windows:
// volume serial number, file index, size, last write and change time (100-nanosecond ticks since
// 1601).
struct FileStamp {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    bool operator==(const FileStamp& other) const {
        return volume == other.volume && file == other.file && size == other.size &&
               modified == other.modified && changed == other.changed;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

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

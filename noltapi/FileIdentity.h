// Identity of a library file, taken from the opened file itself: SharedLib remembers it when the
// file is first loaded, which is when the plugin is checked, and refuses to load a file of another
// identity later (a file replaced by rename or rewritten since). POSIX: device, inode, size and
// modification time; Windows: volume serial number, file index, size and last write time.
#ifndef NOLTAPI_FILEIDENTITY_H
#define NOLTAPI_FILEIDENTITY_H

#include <cstdint>

#include <noltapi/noltapi_export.h>

namespace nolt {
namespace tools {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    // In the platform's unit: nanoseconds since 1970 (POSIX), 100-nanosecond ticks since 1601
    // (Windows).
    std::int64_t modified = 0;
};

NOLTAPI_EXPORT bool operator==(const FileIdentity& left, const FileIdentity& right);
NOLTAPI_EXPORT bool operator!=(const FileIdentity& left, const FileIdentity& right);

}  // namespace tools
}  // namespace nolt

#endif

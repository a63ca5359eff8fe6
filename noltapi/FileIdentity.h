// Identity of a library file, taken from the opened file itself: SharedLib remembers it when the
// file is first loaded, which is when the plugin is checked, and refuses to load a file of another
// identity later (a file replaced by rename or rewritten since). POSIX: device, inode, size,
// modification time and change time (st_ctim, which no user can set: a file rewritten in place
// with its size and modification time restored, given new permissions or a new link, gets a new
// one); Windows: volume serial number, file index, size and last write time (a writer can set
// every time stamp there, so the checked file is kept from being written instead, see SharedLib).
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
    // POSIX: the change time, nanoseconds since 1970. Windows: 0 in the identity of a loaded
    // library; the scanner's stamp of a candidate carries the change time there too.
    std::int64_t changed = 0;
};

// All fields equal.
NOLTAPI_EXPORT bool operator==(const FileIdentity& left, const FileIdentity& right);
NOLTAPI_EXPORT bool operator!=(const FileIdentity& left, const FileIdentity& right);
// The same file with the same size and modification time; the change time may differ.
NOLTAPI_EXPORT bool sameFileAndContent(const FileIdentity& left, const FileIdentity& right);

}  // namespace tools
}  // namespace nolt

#endif

// Operating-system half of the scanner's cache of verdicts: a small file read whole, and replaced
// whole so that a reader, another process included, sees either the old content or the new one
// and never a part.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_ATOMICFILE_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_ATOMICFILE_H

#include <cstddef>
#include <string>

namespace nolt {
namespace util {
namespace platform {

enum class FileRead {
    ok,
    // There is no such file (nor, maybe, its directory).
    missing,
    // This user may not read it (or enter its directory).
    forbidden,
    // It exists and cannot be read, or is larger than the limit; fehler says why.
    failed
};

FileRead readWholeFile(const std::string& path, std::size_t limit, std::string& content,
                       std::string& fehler);

// Writes the content into a new file of a unique name beside the path (for this user only),
// flushes it to the disk and renames it over the path; makes the path's directory first (for this
// user only) if it is missing. False, with the reason, when any step fails; the old file then stays
// as it was and no temporary file is left.
bool replaceWholeFile(const std::string& path, const std::string& content, std::string& fehler);

// True when the file is gone afterwards (also when there was none).
bool removeFile(const std::string& path);

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif

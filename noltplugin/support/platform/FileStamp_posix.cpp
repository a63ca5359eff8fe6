/*
 * Fills a stamp from one stat() call, which follows links; when the call fails, the stamp stays
 * untouched.
 */
#include <noltplugin/support/platform/FileStamp.h>

#include <sys/stat.h>

namespace nolt {
namespace util {
namespace platform {

bool fileStamp(const std::string& path, FileStamp& stamp) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return false;
    }
    constexpr std::int64_t kNanoseconds = 1000000000;
    stamp.volume = static_cast<std::uint64_t>(status.st_dev);
    stamp.file = static_cast<std::uint64_t>(status.st_ino);
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    stamp.modified =
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * kNanoseconds + status.st_mtim.tv_nsec;
    stamp.changed =
        static_cast<std::int64_t>(status.st_ctim.tv_sec) * kNanoseconds + status.st_ctim.tv_nsec;
    return true;
}

// True for a directory too, false for a link whose target is gone.
bool fileExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

}  // namespace platform
}  // namespace util
}  // namespace nolt

// Operating-system half of DirectoryIterator: one open search over the entries of one directory,
// positioned on the current entry. "." and ".." are reported like any other entry; the iterator
// skips them. The search owns its handle and releases it on close() and on destruction.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_DIRECTORYSEARCH_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_DIRECTORYSEARCH_H

#include <cstdint>
#include <memory>
#include <string>

#include <noltplugin/support/FileSystemPath.h>

namespace nolt {
namespace util {
namespace platform {

class DirectorySearch {
  public:
    enum class Step { entry, end, failed };

    // A closed search of this platform.
    static std::unique_ptr<DirectorySearch> create();

    virtual ~DirectorySearch() = default;
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    // Opens the directory (the empty path means the current directory) and moves to its first
    // entry. Failing to open or to read the first entry gives failed; the search is then closed.
    // Windows: the failures of FileSystemPath::toUtf16() pass through.
    virtual Step first(const FileSystemPath& directory) = 0;
    // Moves to the next entry. At the end the search stays open until close(); on failed the
    // current entry is no longer usable.
    virtual Step next() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // The current entry's name in the 8-bit form (Windows: FileSystemPath::fromUtf16, whose
    // failures pass through).
    virtual std::string name() const = 0;
    virtual bool isSelfOrParent() const = 0;
    // A directory, or a link whose target is a directory (Windows: the directory attribute).
    virtual bool isDirectory() const = 0;
    // A link whose target is a directory (Windows: directory and reparse-point attributes).
    virtual bool isDirectoryLink() const = 0;

    // The error number of the call that made first() or next() fail.
    virtual std::uint32_t errorNumber() const = 0;

  protected:
    DirectorySearch() = default;
};

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif

// Operating-system half of DirectoryIterator and walkDirectory(): one open search over the entries
// of one directory, positioned on the current entry. The search owns its handle and releases it on
// close() and on destruction; a search may be opened again and again, which the walk does for
// every directory it meets at one depth, so that a directory costs no allocation.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_DIRECTORYSEARCH_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_DIRECTORYSEARCH_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/NoltException.h>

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
    // entry, which may be "." or "..". Failing to open or to read the first entry gives failed;
    // the search is then closed. Windows: the failures of FileSystemPath::toUtf16() pass through.
    virtual Step first(const FileSystemPath& directory) = 0;
    // The same for the directory that is the current entry of parent, a search of this platform,
    // found relative to it: POSIX opens it through the parent's descriptor (a link is not
    // followed), Windows appends its UTF-16 name to the parent's pattern. No 8-bit path is built.
    virtual Step firstBelow(const DirectorySearch& parent) = 0;
    // Moves to the next entry other than "." and "..". At the end the search stays open until
    // close(); on failed the current entry is no longer usable.
    virtual Step next() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // The current entry's name in the 8-bit form, valid until the search moves or closes (POSIX:
    // the bytes the system gave; Windows: converted as FileSystemPath::fromUtf16, whose failures
    // pass through).
    virtual std::string_view name() const = 0;
    virtual bool isSelfOrParent() const = 0;
    // A directory, or a link whose target is a directory (Windows: the directory attribute).
    bool isDirectory() const { return m_kind != Kind::file; }
    // A link whose target is a directory (Windows: directory and reparse-point attributes).
    bool isDirectoryLink() const { return m_kind == Kind::directoryLink; }

    // The error number of the call that made first(), firstBelow() or next() fail.
    virtual std::uint32_t errorNumber() const = 0;

  protected:
    // The kind of the current entry, which each platform sets as it moves; a file while there is
    // none. Asked for every entry of a walk, so it is read without a virtual call.
    enum class Kind { file, directory, directoryLink };

    DirectorySearch() = default;
    void setKind(const Kind kind) { m_kind = kind; }

  private:
    Kind m_kind = Kind::file;
};

// The failures of a search as DirectoryIterator throws them and walkDirectory() reports them
// (defined with DirectoryIterator): the directory could not be opened, or an entry of it could
// not be read.
exception::NoltException openFailure(const std::string& directory, std::uint32_t errorNumber);
exception::NoltException readFailure(const std::string& directory, std::uint32_t errorNumber);

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif

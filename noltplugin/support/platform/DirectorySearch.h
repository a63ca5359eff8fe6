// Operating-system half of DirectoryIterator and walkDirectory(): one open search over the entries
// of one directory, positioned on the current entry. The search owns its handle and releases it on
// close() and on destruction; a search may be opened again and again, which the walk does for
// every directory it meets, so that a directory costs no allocation. The platform's state lives
// inside the object, defined by the platform's source.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_DIRECTORYSEARCH_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_DIRECTORYSEARCH_H

#include <cstddef>
#include <cstdint>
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

    // Where a suspended search takes up again (see suspend()); its fields mean what the platform
    // makes of them.
    struct Resumption {
        std::uint64_t volume = 0;
        std::uint64_t file = 0;
        std::int64_t position = 0;
    };

    // A closed search.
    DirectorySearch();
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    // Opens the directory (the empty path means the current directory) and moves to its first
    // entry, which may be "." or "..". Failing to open or to read the first entry gives failed;
    // the search is then closed. Windows: the failures of FileSystemPath::toUtf16() pass through.
    Step first(const FileSystemPath& directory);
    // The same for the directory that is the current entry of parent, found relative to it:
    // POSIX opens it through the parent's descriptor (a link is not followed), Windows appends its
    // UTF-16 name to the parent's pattern. No 8-bit path is built.
    Step firstBelow(const DirectorySearch& parent);
    // Moves to the next entry other than "." and "..". At the end the search stays open until
    // close(); on failed the current entry is no longer usable.
    Step next();
    void close();
    bool isOpen() const;

    // Closes the search and tells where it stands: at its current entry. A walk deeper than the
    // handles it may hold gives back those of the directories it is not reading.
    Resumption suspend();
    // Opens the directory of a suspended search again, as the parent of child (a search that
    // firstBelow() opened on the suspended one's current entry, still open, also after a failed
    // next()), where it was suspended: there is no current entry then, and next() gives the entry
    // after it. False on failure, with the search closed. POSIX reaches the directory through the
    // child's descriptor and fails with ESTALE when that is not the same directory any more (it
    // was moved meanwhile); Windows opens the child's pattern without its last name and skips the
    // entries read before.
    bool resume(const Resumption& where, const DirectorySearch& child);

    // The current entry's name in the 8-bit form, valid until the search moves or closes (POSIX:
    // the bytes the system gave; Windows: converted as FileSystemPath::fromUtf16, whose failures
    // pass through).
    std::string_view name() const;
    bool isSelfOrParent() const;
    // A directory, or a link whose target is a directory (Windows: the directory attribute).
    bool isDirectory() const { return m_kind != Kind::file; }
    // A link whose target is a directory (Windows: directory and reparse-point attributes).
    bool isDirectoryLink() const { return m_kind == Kind::directoryLink; }

    // The error number of the call that made first(), firstBelow(), next() or resume() fail.
    std::uint32_t errorNumber() const;

  private:
    // The kind of the current entry, set as the search moves; a file while there is none. Asked
    // for every entry of a walk, so it is kept here rather than in the platform's state.
    enum class Kind { file, directory, directoryLink };

    // Defined by each platform's source, and made inside the storage below.
    struct State;
    State& state();
    const State& state() const;

    // Room for the platform's state: Windows keeps its wide find record (about 600 bytes) and
    // the search's pattern; POSIX a descriptor and its entry buffer.
#ifdef _WIN32
    static constexpr std::size_t kStateSize = 768;
#else
    static constexpr std::size_t kStateSize = 96;
#endif

    Kind m_kind = Kind::file;
    alignas(std::max_align_t) unsigned char m_storage[kStateSize];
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

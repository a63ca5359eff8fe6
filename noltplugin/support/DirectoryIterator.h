// Iterator over the entries of one directory, "." and ".." left out, in the order the operating
// system returns them. Used by walkDirectory() and so by plugin discovery.
#ifndef NOLTPLUGIN_SUPPORT_DIRECTORYITERATOR_H
#define NOLTPLUGIN_SUPPORT_DIRECTORYITERATOR_H

#include <memory>
#include <string>

#include <noltplugin/noltplugin_export.h>
#include <noltplugin/support/FileSystemPath.h>

namespace nolt {
namespace util {

namespace platform {
class DirectorySearch;
}

class NOLTPLUGIN_EXPORT DirectoryIterator {
  public:
    // Positions on the first entry, or leaves the iterator invalid when there is none. The
    // directory is used as given, not canonicalised. Throws NoltException 610001053 when the
    // directory cannot be opened or read, and the conversion errors of FileSystemPath
    // (610001001, 610001014).
    explicit DirectoryIterator(const FileSystemPath& directory);
    ~DirectoryIterator();
    DirectoryIterator(const DirectoryIterator&) = delete;
    DirectoryIterator& operator=(const DirectoryIterator&) = delete;

    bool isValid() const;
    // The current entry is a directory or a link to one (Windows: it carries the directory
    // attribute).
    bool isDirectory() const;
    // The current entry is a link whose target is a directory: a symbolic link on POSIX, a
    // junction or directory symbolic link (reparse point) on Windows. isDirectory() is true too.
    bool isDirectoryLink() const;
    // The directory joined with the current entry's name; the empty path when not valid.
    // Throws NoltException 610001001 or 610001014 when the name has no 8-bit form.
    FileSystemPath getPath() const;
    // The current entry's name alone; empty when not valid. Same failures as getPath().
    std::string getName() const;
    // Advances to the next entry and returns isValid(). Throws NoltException 610001053 when the
    // next entry cannot be read; the iterator is then closed.
    bool next();
    // Ends the search and releases its handle; the iterator is invalid afterwards.
    void close();

  private:
    // One step of the search past "." and ".."; closes it at the end, closes it and throws on
    // failure.
    void advance();

    FileSystemPath m_directory;
    std::unique_ptr<platform::DirectorySearch> m_search;
};

}  // namespace util
}  // namespace nolt

#endif

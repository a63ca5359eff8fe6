// A regular file opened for reading at given offsets, without reading it whole: the reader of a
// library file's tables (LibraryTables) asks for the few ranges it needs. Opening never waits (a
// named pipe under a library's name is refused, not waited on) and refuses everything that is
// not a regular file. Closed when the object goes.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_READONLYFILE_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_READONLYFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace nolt {
namespace util {
namespace platform {

class ReadOnlyFile {
  public:
    // Opens the file of the framework's 8-bit path; isOpen() tells whether that worked.
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool isOpen() const { return m_open; }
    // The file's size when it was opened.
    std::uint64_t size() const { return m_size; }
    // Reads up to count bytes at the offset; the number read, 0 at the end or on failure.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count) const;

  private:
    // The descriptor (POSIX) or the handle (Windows).
    std::intptr_t m_handle = -1;
    bool m_open = false;
    std::uint64_t m_size = 0;
};

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif

/*
 * Opens a file through the wide-character API, accepts it only if it is a disk file and no
 * directory, and then serves reads at explicit offsets. The size taken at opening bounds where a
 * read may start.
 */
#include <noltplugin/support/platform/ReadOnlyFile.h>

#include <windows.h>

#include <exception>
#include <limits>
#include <vector>

#include <noltplugin/support/FileSystemPath.h>

namespace nolt {
namespace util {
namespace platform {

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
    std::vector<char16_t> wide;
    try {
        // The path conversion reports failure by throwing; it is caught here so that the caller
        // sees only a file that is not open.
        wide = FileSystemPath(path).toUtf16();
    } catch (const std::exception&) {
        return;
    }
    // Others may go on reading, writing or renaming it: this is only a look at its bytes.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(wide.data()), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return;
    }
    // Stored before the checks, so that the destructor also closes a handle whose file is refused.
    // The initial -1 is the value of INVALID_HANDLE_VALUE and means that there is nothing to
    // close.
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return;
    }
    m_size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32U) | info.nFileSizeLow;
    m_open = true;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (m_handle != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    }
}

std::size_t ReadOnlyFile::readAt(const std::uint64_t offset, void* const buffer,
                                 const std::size_t count) const {
    if (!m_open || offset >= m_size) {
        return 0;
    }
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        // On this synchronous handle the structure only carries the position, split into two
        // 32-bit halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFU);
        where.OffsetHigh = static_cast<DWORD>(at >> 32U);
        const std::size_t rest = count - done;
        // ReadFile counts in 32 bits, so a larger request is split over several rounds instead of
        // being cut by the cast.
        const DWORD chunk = rest > std::numeric_limits<DWORD>::max()
                                ? std::numeric_limits<DWORD>::max()
                                : static_cast<DWORD>(rest);
        DWORD got = 0;
        // A failure and the end of the file both end the loop, and the bytes read before still
        // count.
        if (!ReadFile(reinterpret_cast<HANDLE>(m_handle), static_cast<char*>(buffer) + done, chunk,
                      &got, &where) ||
            got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

}  // namespace platform
}  // namespace util
}  // namespace nolt

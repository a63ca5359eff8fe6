/*
 * Opens a file just long enough to read its identity, size and times into a stamp, or asks for its
 * attributes alone to learn whether it exists. In both functions a path that cannot be converted
 * to UTF-16 counts as no file.
 */
#include <noltplugin/support/platform/FileStamp.h>

#include <windows.h>

#include <vector>

#include <noltplugin/support/FileSystemPath.h>

namespace nolt {
namespace util {
namespace platform {

bool fileStamp(const std::string& path, FileStamp& stamp) {
    std::vector<char16_t> wide;
    try {
        wide = FileSystemPath(path).toUtf16();
    } catch (...) {
        return false;
    }
    // Without the backup flag a directory could not be opened.
    const HANDLE file =
        CreateFileW(reinterpret_cast<const wchar_t*>(wide.data()), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    FILE_BASIC_INFO basic{};
    const bool changeKnown =
        GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) != 0;
    // Closed before the results are checked, so that no return leaks the handle.
    CloseHandle(file);
    if (!known) {
        return false;
    }
    stamp.volume = information.dwVolumeSerialNumber;
    // Halves 1 and 2 give 4294967298; the cast comes first because a 32-bit value cannot be
    // shifted by 32.
    stamp.file =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    stamp.size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    stamp.modified = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
        information.ftLastWriteTime.dwLowDateTime);
    // Zero stands for a change time that could not be read; the stamp still succeeds.
    stamp.changed = changeKnown ? basic.ChangeTime.QuadPart : 0;
    return true;
}

bool fileExists(const std::string& path) {
    std::vector<char16_t> wide;
    try {
        wide = FileSystemPath(path).toUtf16();
    } catch (...) {
        return false;
    }
    // Examines a link itself, so a dangling one exists here although fileStamp() fails on it.
    return GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.data())) !=
           INVALID_FILE_ATTRIBUTES;
}

}  // namespace platform
}  // namespace util
}  // namespace nolt

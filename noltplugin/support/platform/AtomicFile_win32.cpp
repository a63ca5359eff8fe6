/*
 * Reads files whole and replaces them whole with the wide-character Windows calls. Paths are
 * converted to UTF-16 through FileSystemPath before the system sees them, and a failed conversion
 * ends the operation. Replacement writes, flushes and closes a temporary beside the target, then
 * moves it over the target, retrying for a short while when another process holds the old file
 * open. System errors are reported as plain numbers, without the system's message text.
 */
#include <noltplugin/support/platform/AtomicFile.h>

#include <windows.h>

#include <atomic>
#include <vector>

#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/platform/UniqueHandle.h>

namespace nolt {
namespace util {
namespace platform {

namespace {

std::string errorText(const DWORD number) { return "Fehler " + std::to_string(number); }

// Turns any exception of the conversion into false, so callers handle a bad path like other
// failures.
bool wide(const std::string& path, std::vector<char16_t>& result) {
    try {
        result = FileSystemPath(path).toUtf16();
        return true;
    } catch (...) {
        return false;
    }
}

// wchar_t has 16 bits on Windows, so the units can be reread in place. The pointer borrows the
// vector's memory and is valid only while that vector lives unchanged.
const wchar_t* text(const std::vector<char16_t>& wide) {
    return reinterpret_cast<const wchar_t*>(wide.data());
}

// Makes the directory and the missing ones above it.
bool makeDirectories(const FileSystemPath& directory) {
    std::vector<char16_t> name;
    if (!wide(directory.getString(), name)) {
        return false;
    }
    if (CreateDirectoryW(text(name), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        return true;
    }
    if (GetLastError() != ERROR_PATH_NOT_FOUND) {
        return false;
    }
    const FileSystemPath parent = directory.getParentPath();
    // An empty or unchanged parent means there is nothing higher to make; without this stop the
    // recursion would not end.
    if (parent.getString().empty() || parent.getString() == directory.getString()) {
        return false;
    }
    return makeDirectories(parent) &&
           (CreateDirectoryW(text(name), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
}

}  // namespace

FileRead readWholeFile(const std::string& path, const std::size_t limit, std::string& content,
                       std::string& fehler) {
    content.clear();
    std::vector<char16_t> name;
    if (!wide(path, name)) {
        fehler = "ungueltiger Pfad";
        return FileRead::failed;
    }
    // Shared for deletion too, so that a writer can rename a new file over it meanwhile.
    const UniqueHandle file(CreateFileW(text(name), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return FileRead::missing;
        }
        fehler = errorText(error);
        if (error == ERROR_ACCESS_DENIED) {
            return FileRead::forbidden;
        }
        return FileRead::failed;
    }
    // Pipes and consoles can be opened by name too, and reading them could wait without end.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        fehler = "keine regulaere Datei";
        return FileRead::failed;
    }
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            fehler = errorText(GetLastError());
            return FileRead::failed;
        }
        if (got == 0) {
            return FileRead::ok;
        }
        content.append(buffer, got);
        // With a limit of 100000, a larger file passes after the first 65536 bytes and fails at
        // the second full block, whose data stays in content.
        if (content.size() > limit) {
            fehler = "groesser als " + std::to_string(limit) + " Bytes";
            return FileRead::failed;
        }
    }
}

bool replaceWholeFile(const std::string& path, const std::string& content, std::string& fehler) {
    const FileSystemPath target(path);
    if (!makeDirectories(target.getParentPath())) {
        fehler = "Verzeichnis nicht anlegbar: " + errorText(GetLastError());
        return false;
    }
    static std::atomic<unsigned> counter{0};
    // The first two calls in process 812 get names ending in ".812.1.tmp" and ".812.2.tmp", so
    // neither threads nor running processes share a temporary.
    const std::string temporary = path + "." + std::to_string(GetCurrentProcessId()) + "." +
                                  std::to_string(++counter) + ".tmp";
    std::vector<char16_t> temporaryName;
    std::vector<char16_t> targetName;
    if (!wide(temporary, temporaryName) || !wide(path, targetName)) {
        fehler = "ungueltiger Pfad";
        return false;
    }
    // CREATE_NEW refuses an existing file, and share mode 0 keeps others from opening the
    // unfinished one.
    UniqueHandle file(CreateFileW(text(temporaryName), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        fehler = errorText(GetLastError());
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < content.size()) {
        DWORD wrote = 0;
        ok = WriteFile(file.get(), content.data() + done, static_cast<DWORD>(content.size() - done),
                       &wrote, nullptr) &&
             wrote > 0;
        done += wrote;
    }
    ok = ok && FlushFileBuffers(file.get());
    DWORD failure = GetLastError();
    // The handle shares no access, so it must be closed before the move, which would otherwise
    // fail with a sharing violation.
    ok = file.closeNow() && ok;
    if (ok) {
        // A reader that opened the old file without sharing its deletion holds it up briefly.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (MoveFileExW(text(temporaryName), text(targetName),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                return true;
            }
            failure = GetLastError();
            // Only these two errors are expected to pass by waiting; others end the loop at once.
            // Twenty attempts at 5 ms add up to about 100 ms or more of waiting.
            if (failure != ERROR_ACCESS_DENIED && failure != ERROR_SHARING_VIOLATION) {
                break;
            }
            Sleep(5);
        }
    }
    fehler = errorText(failure);
    DeleteFileW(text(temporaryName));
    return false;
}

bool removeFile(const std::string& path) {
    std::vector<char16_t> name;
    if (!wide(path, name)) {
        return false;
    }
    return DeleteFileW(text(name)) || GetLastError() == ERROR_FILE_NOT_FOUND ||
           GetLastError() == ERROR_PATH_NOT_FOUND;
}

}  // namespace platform
}  // namespace util
}  // namespace nolt

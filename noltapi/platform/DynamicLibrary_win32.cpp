#include <noltapi/platform/DynamicLibrary.h>

#include <windows.h>

#include <cstdint>
#include <exception>
#include <vector>

#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/platform/FileSystemPlatform.h>

namespace nolt {
namespace tools {
namespace platform {

namespace {

// The library file, opened for reading with read sharing only: while it is open, nobody can
// write it, rename it or delete it, so the file that the system loader opens is this one.
class OpenFile {
  public:
    explicit OpenFile(const std::wstring& path)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OpenFile() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    HANDLE get() const { return m_handle; }

  private:
    const HANDLE m_handle;
};

std::string failure(const DWORD code, const char* const action, const std::string& path) {
    std::string text = "Fehler " + std::to_string(code) + " beim " + action + " von " + path;
    const std::string message = nolt::util::platform::systemErrorText(code);
    if (!message.empty()) {
        text += ": " + message;
    }
    return text;
}

const char* kindOf(const DWORD type, const BY_HANDLE_FILE_INFORMATION& info) {
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "ein Verzeichnis";
    }
    if (type == FILE_TYPE_CHAR) {
        return "ein zeichenorientiertes Geraet";
    }
    if (type == FILE_TYPE_PIPE) {
        return "eine Pipe";
    }
    return "eine Datei unbekannter Art";
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    FileIdentity identity;
    identity.volume = info.dwVolumeSerialNumber;
    identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U) | info.nFileIndexLow;
    identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32U) | info.nFileSizeLow;
    identity.modified = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32U) |
        info.ftLastWriteTime.dwLowDateTime);
    return identity;
}

}  // namespace

void* openLibrary(const std::string& fullPath, const FileIdentity* const expected,
                  FileIdentity& identity, std::string& error) {
    const nolt::util::FileSystemPath path(fullPath);
    std::vector<char16_t> wide;
    try {
        // Of a canonical path, the long-path form alone.
        wide = path.toUtf16();
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    const std::wstring widePath(wide.begin(), wide.end() - 1);
    // Held until LoadLibraryExW has returned.
    const OpenFile file(widePath);
    if (file.get() == INVALID_HANDLE_VALUE) {
        error = failure(GetLastError(), "Oeffnen", path.getString());
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) {
        error = failure(GetLastError(), "Pruefen", path.getString());
        return nullptr;
    }
    const DWORD type = GetFileType(file.get());
    if (type != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = path.getString() + " ist keine Bibliothek, sondern " + kindOf(type, info);
        return nullptr;
    }
    identity = identityOf(info);
    if (expected != nullptr && *expected != identity) {
        error = "Die Datei " + path.getString() + " hat sich seit ihrer Pruefung geaendert";
        return nullptr;
    }
    // No error dialog for a broken library; the reason goes back to the caller instead.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    // The plugin's own dependencies come from its directory, then from the application's and
    // the system's directories, never from the current directory (which the altered search
    // path of LOAD_WITH_ALTERED_SEARCH_PATH would still search). Only systems that lack these
    // flags (error 87) fall back to the altered search path.
    HMODULE module =
        LoadLibraryExW(widePath.c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        module = LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    const DWORD code = module == nullptr ? GetLastError() : 0;
    SetThreadErrorMode(previousMode, nullptr);
    if (module == nullptr) {
        error = failure(code, "Laden", path.getString());
        if (code == ERROR_MOD_NOT_FOUND) {
            error += " (moeglicherweise fehlt eine Bibliothek, von der sie abhaengt)";
        }
    }
    return module;
}

bool closeLibrary(void* handle) { return FreeLibrary(static_cast<HMODULE>(handle)) != 0; }

void* findSymbol(void* handle, const std::string& name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name.c_str()));
}

}  // namespace platform
}  // namespace tools
}  // namespace nolt

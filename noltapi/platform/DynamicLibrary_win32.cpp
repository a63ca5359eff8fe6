#include <noltapi/platform/DynamicLibrary.h>

#include <windows.h>

#include <exception>
#include <vector>

namespace nolt {
namespace tools {
namespace platform {

namespace {

std::string systemMessage(DWORD code) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) {
        text.assign(buffer, length);
    }
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

void* openLibrary(const nolt::util::FileSystemPath& path, std::string& error) {
    std::vector<char16_t> wide;
    try {
        wide = path.toUtf16();
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    const std::wstring widePath(wide.begin(), wide.end() - 1);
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
        error = "Fehler " + std::to_string(code) + " beim Laden von " + path.getString();
        const std::string text = systemMessage(code);
        if (!text.empty()) {
            error += ": " + text;
        }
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

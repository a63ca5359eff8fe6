#include <noltplugin/support/platform/DependencySearch.h>

#include <windows.h>

#include <cctype>
#include <string>
#include <vector>

namespace nolt {
namespace util {
namespace platform {

namespace {

// The code page of the framework's 8-bit texts, the one its file functions use.
UINT codePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

std::wstring wide(const std::string& text) {
    const int size =
        MultiByteToWideChar(codePage(), 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) {
        return std::wstring();
    }
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage(), 0, text.data(), static_cast<int>(text.size()), &result[0],
                        size);
    return result;
}

// Empty when a character has no form in the code page.
std::string narrow(const std::wstring& text) {
    BOOL lost = FALSE;
    const int size = WideCharToMultiByte(codePage(), 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, &lost);
    if (size <= 0 || lost) {
        return std::string();
    }
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage(), 0, text.data(), static_cast<int>(text.size()), &result[0], size,
                        nullptr, nullptr);
    return result;
}

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The directory of a file name that a function of the growing-buffer protocol fills in.
template <typename Fill>
std::wstring directoryOf(Fill fill) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::wstring();
        }
        if (length < buffer.size()) {
            return std::wstring(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring applicationDirectory() {
    const std::wstring file = directoryOf(
        [](wchar_t* text, DWORD size) { return GetModuleFileNameW(nullptr, text, size); });
    const std::size_t slash = file.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash);
}

std::wstring systemDirectory() {
    return directoryOf([](wchar_t* text, DWORD size) {
        const UINT length = GetSystemDirectoryW(text, size);
        // Too small a buffer gives the size needed, which is at least the buffer's.
        return length >= size ? size : length;
    });
}

bool isApiSet(std::string name) {
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name.rfind("api-ms-", 0) == 0 || name.rfind("ext-ms-", 0) == 0;
}

}  // namespace

DependencyLookup findDependency(const std::string& name, const std::string& pluginDirectory) {
    DependencyLookup lookup;
    lookup.place = DependencyLookup::Place::present;
    const std::wstring library = wide(name);
    if (isApiSet(name) || library.empty() || GetModuleHandleW(library.c_str()) != nullptr) {
        return lookup;
    }
    for (const std::wstring& directory : {wide(pluginDirectory), applicationDirectory()}) {
        if (!directory.empty() && isFile(directory + L"\\" + library)) {
            lookup.place = DependencyLookup::Place::file;
            lookup.file = narrow(directory + L"\\" + library);
            if (lookup.file.empty()) {
                lookup.place = DependencyLookup::Place::present;
            }
            return lookup;
        }
    }
    // The known DLLs lie in the system directory too.
    const std::wstring system = systemDirectory();
    if (!system.empty() && isFile(system + L"\\" + library)) {
        return lookup;
    }
    // The directories added with AddDllDirectory cannot be listed; the loader itself looks there,
    // mapping the file as data only, so none of its code runs.
    const HMODULE data = LoadLibraryExW(library.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_SEARCH_USER_DIRS);
    if (data != nullptr) {
        FreeLibrary(data);
        return lookup;
    }
    if (GetLastError() == ERROR_INVALID_PARAMETER) {
        // A system without the search flags: the framework loads with the altered search path
        // there, whose places are not all looked at here, so nothing is said to be missing.
        return lookup;
    }
    lookup.place = DependencyLookup::Place::missing;
    return lookup;
}

}  // namespace platform
}  // namespace util
}  // namespace nolt

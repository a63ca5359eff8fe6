#include <noltplugin/support/platform/FileSystemPlatform.h>

#include <windows.h>

#include <cstdlib>
#include <memory>

namespace nolt {
namespace util {
namespace platform {

namespace {

const char* const kFrameworkLibraryName = "noltplugin.dll";
constexpr int kMaxPathLength = 32767;

UINT fileApiCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// The module file name by the growing-buffer protocol of GetModuleFileNameA.
std::string fileNameOfModule(HMODULE module) {
    std::vector<char> buffer;
    DWORD length = 0;
    do {
        buffer.resize(buffer.size() + 25);
        length = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    } while (length == buffer.size());
    if (length == 0) {
        return std::string();
    }
    return std::string(buffer.data());
}

}  // namespace

std::uint32_t lastErrorNumber() { return GetLastError(); }

bool currentDirectory(std::string& result) {
    const DWORD needed = GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) {
        return false;
    }
    std::vector<char> buffer(needed + 1, '\0');
    if (GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data()) == 0) {
        return false;
    }
    result.assign(buffer.data());
    return true;
}

bool fullPath(const std::string& text, std::string& result) {
    const std::unique_ptr<char, FreeDeleter> full(_fullpath(nullptr, text.c_str(), kMaxPathLength));
    if (!full) {
        return false;
    }
    result.assign(full.get());
    return true;
}

const char* longPathPrefix() { return "\\\\?\\"; }

bool toUtf16(const std::string& text, std::vector<char16_t>& result) {
    std::vector<wchar_t> wide(text.size() + 1, L'\0');
    const int written = MultiByteToWideChar(fileApiCodePage(), 0, text.c_str(), -1, wide.data(),
                                            static_cast<int>(wide.size()));
    if (written == 0) {
        return false;
    }
    result.assign(wide.begin(), wide.begin() + written);
    return true;
}

Utf16Conversion fromUtf16(const char16_t* text, std::string& result) {
    std::wstring wide;
    for (const char16_t* p = text; *p != u'\0'; ++p) {
        wide += static_cast<wchar_t>(*p);
    }
    const UINT codePage = fileApiCodePage();
    // WideCharToMultiByte rejects the default-character flag for UTF-8, where every character
    // has a form anyway.
    const bool utf8 = (codePage == CP_ACP ? GetACP() : GetOEMCP()) == CP_UTF8;
    BOOL usedDefault = FALSE;
    BOOL* const usedDefaultFlag = utf8 ? nullptr : &usedDefault;
    const int needed = WideCharToMultiByte(codePage, 0, wide.c_str(), -1, nullptr, 0, nullptr,
                                           usedDefaultFlag);
    if (needed == 0) {
        return Utf16Conversion::failed;
    }
    std::vector<char> buffer(static_cast<std::size_t>(needed), '\0');
    if (WideCharToMultiByte(codePage, 0, wide.c_str(), -1, buffer.data(), needed, nullptr,
                            usedDefaultFlag) == 0) {
        return Utf16Conversion::failed;
    }
    if (usedDefault) {
        return Utf16Conversion::characterMissing;
    }
    result.assign(buffer.data());
    return Utf16Conversion::ok;
}

std::string moduleFileName(const void* address) {
    HMODULE module = nullptr;
    const DWORD byAddressUnchangedCount =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExA(byAddressUnchangedCount, static_cast<LPCSTR>(address), &module)) {
        return std::string();
    }
    return fileNameOfModule(module);
}

std::string frameworkModuleFileName() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, kFrameworkLibraryName,
                            &module)) {
        return std::string();
    }
    return fileNameOfModule(module);
}

}  // namespace platform
}  // namespace util
}  // namespace nolt

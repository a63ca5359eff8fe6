#include <noltplugin/support/platform/FileSystemPlatform.h>

#include <windows.h>

#include <cstdlib>
#include <utility>

#include <noltplugin/support/PathAlgebra.h>

namespace nolt {
namespace util {
namespace platform {

namespace {

constexpr int kMaxPathLength = 32767;

UINT fileApiCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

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

std::string systemErrorText(const std::uint32_t errorNumber) {
    if (errorNumber == 0) {
        return std::string();
    }
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, errorNumber, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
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

bool currentDirectory(std::string& result) {
    DWORD size = GetCurrentDirectoryA(0, nullptr);
    while (size != 0) {
        std::vector<char> buffer(size, '\0');
        const DWORD length = GetCurrentDirectoryA(size, buffer.data());
        if (length == 0) {
            break;
        }
        if (length < size) {
            result.assign(buffer.data(), length);
            return true;
        }
        // The directory changed between the calls and needs more room now.
        size = length;
    }
    return false;
}

bool fullPath(const std::string& text, std::string& result) {
    if (text.find('\0') != std::string::npos) {
        // The C function would see only the text before the zero.
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    std::vector<char> buffer(kMaxPathLength + 1, '\0');
    if (_fullpath(buffer.data(), text.c_str(), kMaxPathLength) != nullptr) {
        result.assign(buffer.data());
        return true;
    }
    // _fullpath rests on the ANSI GetFullPathNameA, which fails on texts and results of MAX_PATH
    // characters or more (error 206), while such paths are valid behind the long-path prefix. For
    // them the same form is computed lexically.
    std::string directory;
    if (!currentDirectory(directory)) {
        return false;
    }
    std::string folded = path::lexicalAbsoluteWindows(text, directory);
    const bool tooLongForTheAnsiFunctions = text.size() >= MAX_PATH || folded.size() >= MAX_PATH;
    if (!tooLongForTheAnsiFunctions || folded.size() > static_cast<std::size_t>(kMaxPathLength)) {
        return false;
    }
    result = std::move(folded);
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
    // For UTF-8 WideCharToMultiByte takes no default-character flag, as every character has a
    // form; only a lone surrogate has none, which WC_ERR_INVALID_CHARS reports instead of
    // replacing it silently.
    const bool utf8 = (codePage == CP_ACP ? GetACP() : GetOEMCP()) == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : 0;
    BOOL usedDefault = FALSE;
    BOOL* const usedDefaultFlag = utf8 ? nullptr : &usedDefault;
    const int needed = WideCharToMultiByte(codePage, flags, wide.c_str(), -1, nullptr, 0, nullptr,
                                           usedDefaultFlag);
    if (needed == 0) {
        return utf8 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION
                   ? Utf16Conversion::characterMissing
                   : Utf16Conversion::failed;
    }
    std::vector<char> buffer(static_cast<std::size_t>(needed), '\0');
    if (WideCharToMultiByte(codePage, flags, wide.c_str(), -1, buffer.data(), needed, nullptr,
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

}  // namespace platform
}  // namespace util
}  // namespace nolt

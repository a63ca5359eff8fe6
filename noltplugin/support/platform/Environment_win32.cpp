/*
 * Reads environment variables through the wide API and returns them in the file-API code page; the
 * cache directory is one such variable.
 */
#include <noltplugin/support/platform/Environment.h>

#include <windows.h>

#include <vector>

namespace nolt {
namespace util {
namespace platform {

std::optional<std::string> environmentValue(const char* const name) {
    std::vector<wchar_t> wideName;
    for (const char* c = name; *c != '\0'; ++c) {
        wideName.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    }
    wideName.push_back(L'\0');
    std::vector<wchar_t> value(256);
    for (;;) {
        // A variable set to nothing also gives length 0, so an older error must be cleared or it
        // could pass for a missing variable.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wideName.data(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        // On success the length leaves out the final zero, otherwise it is the size needed with
        // it: 300 characters give 301, then 300 in the grown buffer. Looping covers a value that
        // grows between calls.
        if (length < value.size()) {
            const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
            const int size = WideCharToMultiByte(
                codePage, 0, value.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
            std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
            if (size > 0) {
                WideCharToMultiByte(codePage, 0, value.data(), static_cast<int>(length), &text[0],
                                    size, nullptr, nullptr);
            }
            return text;
        }
        value.resize(length);
    }
}

std::string userCacheDirectory() {
    const std::optional<std::string> local = environmentValue("LOCALAPPDATA");
    return local ? *local : std::string();
}

}  // namespace platform
}  // namespace util
}  // namespace nolt

#include "DirectoryCheck.h"

#include <windows.h>

#include <exception>
#include <vector>

#include <noltplugin/support/FileSystemPath.h>

namespace nolt {
namespace host {
namespace platform {

bool isDirectory(const std::string& path) {
    std::vector<char16_t> wide;
    try {
        // The long-path form that the framework's own file functions use.
        wide = nolt::util::FileSystemPath(path).toUtf16();
    } catch (const std::exception&) {
        return false;
    }
    const std::wstring name(wide.begin(), wide.end() - 1);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isAccessDenied(const std::uint32_t errorNumber) { return errorNumber == ERROR_ACCESS_DENIED; }

}  // namespace platform
}  // namespace host
}  // namespace nolt

// Operating-system half of FileSystemPath: current directory, canonical form, module file names
// and the conversions between the file-API code page and UTF-16. Each function reports failure
// by its result and leaves the failing call's error number for lastErrorNumber().
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_FILESYSTEMPLATFORM_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_FILESYSTEMPLATFORM_H

#include <cstdint>
#include <string>
#include <vector>

#include <noltapi/noltapi_export.h>

namespace nolt {
namespace util {
namespace platform {

// GetLastError() on Windows, errno on POSIX, of the calling thread.
std::uint32_t lastErrorNumber();

// The system's own text for an error number of lastErrorNumber()'s kind ("Permission denied"),
// without a line end; empty for 0 or a number the system has no text for. Exported for the
// framework's directory walk, which reports it with each failure.
NOLTAPI_EXPORT std::string systemErrorText(std::uint32_t errorNumber);

bool currentDirectory(std::string& result);

// Windows: _fullpath, and for paths too long for the ANSI functions the same form computed
// lexically; POSIX: the lexical absolute form over the current directory. A text with a zero
// character fails.
bool fullPath(const std::string& text, std::string& result);

// The prefix that lets the wide file functions take long paths ("\\?\" on Windows, none on
// POSIX), for a canonical path that does not begin with two backslashes.
const char* longPathPrefix();

// Windows: from the file-API code page; POSIX: from UTF-8, failing with EILSEQ on invalid bytes.
// The result ends with a zero.
bool toUtf16(const std::string& text, std::vector<char16_t>& result);

// Into the file-API code page (Windows) or UTF-8 (POSIX); characterMissing for a character
// that has no form there, a lone surrogate included.
enum class Utf16Conversion { ok, failed, characterMissing };
Utf16Conversion fromUtf16(const char16_t* text, std::string& result);

// Empty when the module that holds the address cannot be found.
std::string moduleFileName(const void* address);

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif

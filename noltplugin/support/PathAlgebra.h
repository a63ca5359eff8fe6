// Pure path text operations (join, leaf name, parent, lexical canonical form) over an explicit
// path style, so that both styles can be tested on every platform. FileSystemPath applies them
// in the native style.
#ifndef NOLTPLUGIN_SUPPORT_PATHALGEBRA_H
#define NOLTPLUGIN_SUPPORT_PATHALGEBRA_H

#include <string>

#include <noltapi/noltapi_export.h>

namespace nolt {
namespace util {

// windows: separator '\' ('/' turns into it on entry), ':' ends a drive, roots are "\", "C:\"
// and "\\server\share\". posix: separator '/', the only root is "/", '\' and ':' are ordinary.
enum class PathStyle { windows, posix };

#if defined(_WIN32)
constexpr PathStyle kNativePathStyle = PathStyle::windows;
#else
constexpr PathStyle kNativePathStyle = PathStyle::posix;
#endif

namespace path {

NOLTAPI_EXPORT char separator(PathStyle style);

// The text as it enters a path: in windows style every '/' becomes '\'.
NOLTAPI_EXPORT std::string normalizeSeparators(std::string text, PathStyle style);

// Appends right to left with one separator between them unless either side already has one
// there or either side is empty. No separator is ever removed.
NOLTAPI_EXPORT std::string join(const std::string& left, const std::string& right,
                                PathStyle style);

// The last component; "." for a directory text that ends with a separator, empty for a root.
NOLTAPI_EXPORT std::string leafName(const std::string& text, PathStyle style);

// The text without its last component; a root keeps its separator; empty without a separator.
NOLTAPI_EXPORT std::string parentPath(const std::string& text, PathStyle style);

// The absolute form of a posix path text over the given current directory, with "." and ".."
// folded lexically: no existence check, links are not resolved, ".." at the root stays at the
// root, repeated separators collapse, a trailing separator is kept. An empty text gives the
// current directory.
NOLTAPI_EXPORT std::string lexicalAbsolutePosix(const std::string& text,
                                                const std::string& currentDirectory);

}  // namespace path
}  // namespace util
}  // namespace nolt

#endif

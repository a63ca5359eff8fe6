// Pure path text operations (join, leaf name, parent, lexical absolute form) over an explicit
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
NOLTAPI_EXPORT std::string join(const std::string& left, const std::string& right, PathStyle style);

// The last component; "." for a directory text that ends with a separator, empty for a root.
NOLTAPI_EXPORT std::string leafName(const std::string& text, PathStyle style);

// The text without its last component; a root keeps its separator, a drive-relative text keeps
// its drive ("C:x" gives "C:"); empty without a separator.
NOLTAPI_EXPORT std::string parentPath(const std::string& text, PathStyle style);

// The absolute form of a posix path text over the given current directory, with "." and ".."
// folded lexically: no existence check, links are not resolved, ".." at the root stays at the
// root, repeated separators collapse, a trailing separator is kept. An empty text gives the
// current directory.
NOLTAPI_EXPORT std::string lexicalAbsolutePosix(const std::string& text,
                                                const std::string& currentDirectory);

// The same for a windows path text over an absolute current directory, as _fullpath computes it:
// '/' counts as '\'; "\\server\share" is a root that ".." does not leave; "\x" lies on the
// current directory's root; "D:x" lies in the current directory when that is on drive D, else in
// the root of D. A root keeps its separator, a trailing separator is kept. Unlike the system
// function it leaves trailing dots and spaces of components alone.
NOLTAPI_EXPORT std::string lexicalAbsoluteWindows(const std::string& text,
                                                  const std::string& currentDirectory);

}  // namespace path
}  // namespace util
}  // namespace nolt

#endif

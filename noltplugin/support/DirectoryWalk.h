// Recursive, depth-first walk over a directory tree that calls a callback for every file and
// collects failures as text instead of stopping. Used by plugin discovery.
#ifndef NOLTPLUGIN_SUPPORT_DIRECTORYWALK_H
#define NOLTPLUGIN_SUPPORT_DIRECTORYWALK_H

#include <functional>
#include <string>
#include <string_view>

#include <noltplugin/noltplugin_export.h>
#include <noltplugin/support/FileSystemPath.h>

namespace nolt {
namespace util {

// Calls the callback with the path of every file below the directory; a subdirectory is walked
// completely when its entry is met, before the entries that follow it. The callback returns
// false when handling the file failed.
//
// Links to directories (symbolic links on POSIX, junctions and directory symbolic links on
// Windows) are neither walked into nor passed to the callback, so that link cycles cannot make
// the walk run forever. A link to a file, and a dangling link, is passed like a file.
//
// Every failure (a callback that returns false or throws, a directory that cannot be opened or
// read, a name without 8-bit form, an empty callback) makes the result false and overwrites
// errorText, which therefore holds the last failure; errorText is not cleared at the start.
// With continueOnError false the walk stops before the entry after the first failure.
//
// Each directory is opened relative to the one above it, and a path is built only for what is
// passed to the callback or named in errorText.
NOLTPLUGIN_EXPORT bool walkDirectory(const FileSystemPath& directory,
                                     const std::function<bool(const FileSystemPath&)>& callback,
                                     bool continueOnError, std::string& errorText);

// The same walk, but a file reaches the callback only when acceptsName returns true for its name
// alone; no path is built for the others. For walks that pick few files out of many.
NOLTPLUGIN_EXPORT bool walkDirectory(const FileSystemPath& directory,
                                     const std::function<bool(const std::string&)>& acceptsName,
                                     const std::function<bool(const FileSystemPath&)>& callback,
                                     bool continueOnError, std::string& errorText);

// A test of a file's bare name. The name is the walk's own text, valid during the call only.
using FileNameTest = bool (*)(std::string_view name);

// The same walk with a plain function as the name test: called for every file of the tree, it
// costs one call and no copy of the name. A null test fails for every file, as an empty
// std::function does.
NOLTPLUGIN_EXPORT bool walkDirectory(const FileSystemPath& directory, FileNameTest acceptsName,
                                     const std::function<bool(const FileSystemPath&)>& callback,
                                     bool continueOnError, std::string& errorText);

}  // namespace util
}  // namespace nolt

#endif

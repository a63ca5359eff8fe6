// Recursive, depth-first walk over a directory tree that calls back for every file and collects
// failures instead of stopping. Used by plugin discovery and the host tool.
#ifndef NOLTPLUGIN_SUPPORT_DIRECTORYWALK_H
#define NOLTPLUGIN_SUPPORT_DIRECTORYWALK_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <noltplugin/noltplugin_export.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/FunctionRef.h>

namespace nolt {
namespace util {

// A file that the walk passes on; valid during the call only.
class NOLTPLUGIN_EXPORT WalkedFile {
  public:
    WalkedFile(const std::string& directory, std::string_view name)
        : m_directory(directory), m_name(name) {}

    // The bare name, the walk's own text.
    std::string_view name() const { return m_name; }
    // The walked directory's path joined with the names down to this file; built on each call.
    FileSystemPath path() const;

  private:
    const std::string& m_directory;
    std::string_view m_name;
};

// One failure of a walk.
struct WalkFailure {
    // The directory that could not be opened or read, or the file whose handling failed (its
    // directory when the file's own name has no 8-bit form).
    std::string path;
    // The system's error number (errno on POSIX, GetLastError() on Windows); 0 when no system
    // call failed.
    std::uint32_t errorNumber = 0;
    // The system's text for the number ("Permission denied"); empty without a number.
    std::string systemText;
    // What the walk makes of the failure: the decimal code and message of a NoltException
    // ("610001053, Das Verzeichnis ... konnte nicht geoeffnet werden, Systemfehlercode 13"), the
    // what() of another standard exception, or "Fehler beim Zugriff auf " and the file's path
    // when handling the file returned false.
    std::string text;
};

// Calls file for every file below the directory; a subdirectory is walked completely when its
// entry is met, before the entries that follow it, in the order the system lists them. file
// returns false when handling the file failed.
//
// Links to directories (symbolic links on POSIX, junctions and directory symbolic links on
// Windows) are neither walked into nor passed on, so that link cycles cannot make the walk run
// forever. A link to a file, and a dangling link, is passed like a file.
//
// Every failure (file returns false or throws a standard exception, a directory that cannot be
// opened or read, a name without 8-bit form) is appended to failures, in the order met, and the
// result is then false. With continueOnError false the walk stops before the entry after the
// first failure. An exception of no standard type passes on.
//
// Each directory is opened relative to the one above it, and a path is built only for what file
// asks for or a failure names. The walk keeps a stack of its own: any depth costs no native stack
// and a few bytes per level besides the path's names, and at most 64 directories are open at once
// (the deepest ones; the others are opened again, where they were left, when the walk comes back
// to them). A path deeper than the system takes is passed on all the same.
NOLTPLUGIN_EXPORT bool walkDirectory(const FileSystemPath& directory,
                                     FunctionRef<bool(const WalkedFile&)> file,
                                     bool continueOnError, std::vector<WalkFailure>& failures);

// The forms below walk the same way and put the text of the last failure into errorText, which
// is not cleared at the start.

// Calls the callback with the path of every file; an empty callback fails for every file.
NOLTPLUGIN_EXPORT bool walkDirectory(const FileSystemPath& directory,
                                     const std::function<bool(const FileSystemPath&)>& callback,
                                     bool continueOnError, std::string& errorText);

// A file reaches the callback only when acceptsName returns true for its name alone; no path is
// built for the others. An empty test fails for every file.
NOLTPLUGIN_EXPORT bool walkDirectory(const FileSystemPath& directory,
                                     const std::function<bool(const std::string&)>& acceptsName,
                                     const std::function<bool(const FileSystemPath&)>& callback,
                                     bool continueOnError, std::string& errorText);

// A test of a file's bare name. The name is the walk's own text, valid during the call only.
using FileNameTest = bool (*)(std::string_view name);

// The same with a plain function as the name test; a null test fails for every file.
NOLTPLUGIN_EXPORT bool walkDirectory(const FileSystemPath& directory, FileNameTest acceptsName,
                                     const std::function<bool(const FileSystemPath&)>& callback,
                                     bool continueOnError, std::string& errorText);

}  // namespace util
}  // namespace nolt

#endif

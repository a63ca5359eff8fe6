// Platform facts and file-system set-ups that tests of the directory walk need: the platform's
// own error numbers, links to directories and files, long-path forms and the number of open
// handles of the process.
#ifndef TESTS_TESTKIT_FILESYSTEMTESTTOOLS_H
#define TESTS_TESTKIT_FILESYSTEMTESTTOOLS_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace nolt {
namespace test {

// What a directory search reports for a directory that does not exist (ENOENT; Windows
// ERROR_PATH_NOT_FOUND).
std::uint32_t missingDirectoryErrorNumber();
// What opening a directory without the right to read it reports (EACCES; ERROR_ACCESS_DENIED).
std::uint32_t accessDeniedErrorNumber();

// Creates a symbolic link (Windows: with the directory flag; under Wine, whose
// CreateSymbolicLinkW makes nothing, a unix link) at link pointing to target, and checks that the
// file system reports it as a link to a directory (Windows: reparse-point and directory
// attributes). False with the reason when the platform cannot make one.
bool createDirectoryLink(const std::filesystem::path& link, const std::filesystem::path& target,
                         std::string& reason);
// The same for a link to a file; the target need not exist, but the link must be visible to the
// file functions (Wine hides dangling unix links).
bool createFileLink(const std::filesystem::path& link, const std::filesystem::path& target,
                    std::string& reason);

// Removes a link made by the functions above, never its target. Tests remove their links before
// their TempDir goes: std::filesystem::remove_all of the Windows build follows directory links
// (and would walk a link cycle forever).
void removeLink(const std::filesystem::path& link);

// The form under which the platform's file functions take a path of any length (Windows: the
// absolute path behind "\\?\"; POSIX: the path itself).
std::filesystem::path longPathForm(const std::filesystem::path& path);

// Removes a directory tree that holds no links, also where its paths are longer than the
// classic 260-character Windows limit, which std::filesystem of the Windows build does not pass.
void removeDeepTree(const std::filesystem::path& directory);

// Lets users other than the owner put files into the directory: write permission for others
// (POSIX), an ACE that allows Everyone to add files and subdirectories (Windows; under Wine it
// becomes the same mode). False with the reason when that cannot be done.
bool allowOthersToWrite(const std::filesystem::path& directory, std::string& reason);

// Open file descriptors (POSIX) or kernel handles (Windows) of this process; 0 if unknown.
std::size_t openHandleCount();

// Puts incoming in place of target by renaming, as a plugin file is replaced while the framework
// holds the checked one: POSIX renames over it; on Windows, where a file held open cannot be
// renamed over, target is first moved aside (to its name with ".alt" appended), then incoming is
// moved in.
void renameInPlaceOf(const std::filesystem::path& incoming, const std::filesystem::path& target);

// Exchanges two entries of one directory at once (renameat2 with RENAME_EXCHANGE), as a racer
// would; false with the reason where the platform cannot.
bool exchangeEntries(const std::filesystem::path& first, const std::filesystem::path& second,
                     std::string& reason);

}  // namespace test
}  // namespace nolt

#endif

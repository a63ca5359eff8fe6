/*
 * Does the file system work of tests with POSIX and Linux calls: symbolic links, permissions,
 * renames and a count of open descriptors. Functions with a reason parameter return false and fill
 * it on failure, renameInPlaceOf throws, and the removals ignore errors.
 */
#include "testkit/FileSystemTestTools.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nolt {
namespace test {

std::uint32_t missingDirectoryErrorNumber() { return ENOENT; }

std::uint32_t accessDeniedErrorNumber() { return EACCES; }

namespace {

bool createLink(const std::filesystem::path& link, const std::filesystem::path& target,
                std::string& reason) {
    if (symlink(target.c_str(), link.c_str()) != 0) {
        reason = std::string("symlink: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool createDirectoryLink(const std::filesystem::path& link, const std::filesystem::path& target,
                         std::string& reason) {
    if (!createLink(link, target, reason)) {
        return false;
    }
    struct stat status {};
    // symlink succeeds for a missing target too, so stat follows the link to see what it leads to.
    // A link that fails this check stays in place; ScopedLinks removes it because it noted the
    // path beforehand.
    if (stat(link.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        reason = "the link does not lead to a directory";
        return false;
    }
    return true;
}

// The target is not checked, so this can also make a link that leads nowhere.
bool createFileLink(const std::filesystem::path& link, const std::filesystem::path& target,
                    std::string& reason) {
    return createLink(link, target, reason);
}

// unlink takes away the link itself, even one to a directory, and does not follow it.
void removeLink(const std::filesystem::path& link) { unlink(link.c_str()); }

std::filesystem::path longPathForm(const std::filesystem::path& path) { return path; }

void removeDeepTree(const std::filesystem::path& directory) {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

bool allowOthersToWrite(const std::filesystem::path& directory, std::string& reason) {
    struct stat status {};
    // The mask drops the file type and keeps the mode bits, so 0755 becomes 0757.
    if (stat(directory.c_str(), &status) != 0 ||
        chmod(directory.c_str(), (status.st_mode & 07777) | S_IWOTH) != 0) {
        reason = std::string("chmod failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::size_t openHandleCount() {
    DIR* const dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        // Cannot be mistaken for a real count, which is at least 1 because the listing's own
        // descriptor is in it.
        return 0;
    }
    std::size_t count = 0;
    while (const dirent* const entry = readdir(dir)) {
        // Skips "." and "..", which are no descriptors.
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    closedir(dir);
    return count;
}

void renameInPlaceOf(const std::filesystem::path& incoming, const std::filesystem::path& target) {
    // Replaces an existing target file in one step; both paths must be on the same file system.
    std::filesystem::rename(incoming, target);
}

bool exchangeEntries(const std::filesystem::path& first, const std::filesystem::path& second,
                     std::string& reason) {
    // Swaps the two names atomically, so both entries must exist and neither is missing in
    // between.
    if (renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) {
        return true;
    }
    reason = std::string("renameat2 RENAME_EXCHANGE: ") + std::strerror(errno);
    return false;
}

}  // namespace test
}  // namespace nolt

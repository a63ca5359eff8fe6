/*
 * Reads a file whole up to a limit, and replaces one by way of a temporary file, with POSIX calls.
 * Replacement has a fixed order: make the directory, write the temporary, flush it, close it, then
 * rename it over the target, which a reader sees as one step. Failure reasons come mostly from
 * errno and go back to the caller as text.
 */
#include <noltplugin/support/platform/AtomicFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <noltplugin/support/platform/UniqueDescriptor.h>

namespace nolt {
namespace util {
namespace platform {

namespace {

std::string errorText(const int number) {
    return std::string(std::strerror(number)) + " (" + std::to_string(number) + ")";
}

// Makes the directory and the missing ones above it, for this user only.
bool makeDirectories(const std::string& directory) {
    // An empty text, as "/x" yields, needs no directory. EEXIST counts as success, so another
    // process may make the same one meanwhile.
    if (directory.empty() || mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST) {
        return true;
    }
    if (errno != ENOENT) {
        return false;
    }
    const std::size_t slash = directory.find_last_of('/');
    if (slash == std::string::npos || slash == 0) {
        return false;
    }
    // With only "a" present, "a/b/c" fails first with ENOENT; the recursion makes "a/b", after
    // which the second attempt succeeds.
    return makeDirectories(directory.substr(0, slash)) &&
           (mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST);
}

}  // namespace

FileRead readWholeFile(const std::string& path, const std::size_t limit, std::string& content,
                       std::string& fehler) {
    content.clear();
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging, so that the type check
    // below can reject it.
    const UniqueDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        const int number = errno;
        if (number == ENOENT || number == ENOTDIR) {
            return FileRead::missing;
        }
        fehler = errorText(number);
        return number == EACCES || number == EPERM ? FileRead::forbidden : FileRead::failed;
    }
    struct stat status {};
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        fehler = "keine regulaere Datei";
        return FileRead::failed;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fehler = errorText(errno);
            return FileRead::failed;
        }
        if (got == 0) {
            return FileRead::ok;
        }
        content.append(buffer, static_cast<std::size_t>(got));
        // Checked after each block, so content exceeds the limit by at most one buffer; a file of
        // exactly limit bytes passes.
        if (content.size() > limit) {
            fehler = "groesser als " + std::to_string(limit) + " Bytes";
            return FileRead::failed;
        }
    }
}

bool replaceWholeFile(const std::string& path, const std::string& content, std::string& fehler) {
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && !makeDirectories(path.substr(0, slash))) {
        fehler = "Verzeichnis nicht anlegbar: " + errorText(errno);
        return false;
    }
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep concurrent writers apart; the same directory keeps the rename
    // within one file system.
    const std::string temporary =
        path + "." + std::to_string(getpid()) + "." + std::to_string(++counter) + ".tmp";
    UniqueDescriptor file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        fehler = errorText(errno);
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < content.size()) {
        const ssize_t wrote = write(file.get(), content.data() + done, content.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        ok = wrote > 0;
        done += ok ? static_cast<std::size_t>(wrote) : 0;
    }
    // Flushed before the rename, or a crash could leave the new name on unwritten data.
    ok = ok && fsync(file.get()) == 0;
    const int failure = errno;
    ok = file.closeNow() && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        fehler = errorText(ok ? errno : failure);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace platform
}  // namespace util
}  // namespace nolt

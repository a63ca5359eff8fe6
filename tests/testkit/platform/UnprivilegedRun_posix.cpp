/*
 * Runs a function in a forked child without root's rights and brings its text back through a pipe.
 * The parent first copies the wanted libraries to where any user can read them, then forks. The
 * child drops its rights, loads the copies, sends a mark and then the function's text. The parent
 * reads to the end of the pipe, collects the exit status and sorts the text into output or failure
 * by that mark.
 */
#include "testkit/UnprivilegedRun.h"

#include <dlfcn.h>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "testkit/TempDir.h"

namespace nolt {
namespace test {

namespace {

constexpr uid_t kNobody = 65534;
// First byte on the pipe once rights are dropped and libraries loaded. The error texts sent before
// that point must not begin with this letter, or the parent would take them for output.
constexpr char kDroppedMark = 'D';

// One end of the pipe, closed when it goes.
class Descriptor {
  public:
    Descriptor() = default;
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void adopt(int fd) {
        reset();
        m_fd = fd;
    }
    // May be called repeatedly: the -1 keeps the destructor from closing a descriptor that was
    // already closed early.
    void reset() {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

  private:
    int m_fd = -1;
};

// One write may take only part of the text, so it goes on from what is done. An error other than
// an interruption drops the rest silently.
void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// Copies of libraries in a temporary directory that every user may read; removed with it.
class ReadableCopies {
  public:
    explicit ReadableCopies(const std::vector<std::filesystem::path>& libraries) {
        if (libraries.empty()) {
            return;
        }
        namespace fs = std::filesystem;
        m_directory.emplace();
        // Mode 0755: other users need the execute bit to enter the directory and the read bit to
        // load the files.
        const fs::perms readable = fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec;
        fs::permissions(m_directory->path(), readable);
        for (const fs::path& library : libraries) {
            const fs::path copy = m_directory->path() / library.filename();
            fs::copy_file(library, copy, fs::copy_options::overwrite_existing);
            fs::permissions(copy, readable);
            m_copies.push_back(copy);
        }
    }

    const std::vector<std::filesystem::path>& copies() const { return m_copies; }

  private:
    std::optional<TempDir> m_directory;
    std::vector<std::filesystem::path> m_copies;
};

// Runs in the child; never returns.
[[noreturn]] void child(int fd, const std::function<std::string()>& work,
                        const std::vector<std::filesystem::path>& libraries) {
    // The order matters: setuid comes last because after it the process may no longer change its
    // groups. A process that is not root skips this and keeps its user.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        writeAll(fd, std::string("setuid failed: ") + std::strerror(errno));
        // _exit, here and below, runs no destructors and no exit handlers, so the child does not
        // remove the parent's copies or flush its inherited output buffers a second time.
        _exit(3);
    }
    if (geteuid() == 0 || getuid() == 0) {
        writeAll(fd, "still root");
        _exit(4);
    }
    // Loaded as the unprivileged user, which shows that it can read them; they stay loaded until
    // the child ends.
    for (const std::filesystem::path& library : libraries) {
        if (dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
            const char* const reason = dlerror();
            writeAll(fd, "cannot load " + library.string() + ": " +
                             (reason != nullptr ? reason : "unknown reason"));
            _exit(7);
        }
    }
    writeAll(fd, std::string(1, kDroppedMark));
    try {
        writeAll(fd, work());
    } catch (const std::exception& e) {
        writeAll(fd, std::string("exception: ") + e.what());
        _exit(5);
    } catch (...) {
        _exit(6);
    }
    _exit(0);
}

}  // namespace

UnprivilegedRun UnprivilegedRun::of(const std::function<std::string()>& work,
                                    const std::vector<std::filesystem::path>& libraries) {
    UnprivilegedRun run;
    run.supported = true;
    // Made before the fork, while the rights to read the originals are still there, and kept until
    // the child has been waited for.
    const ReadableCopies copies(libraries);
    int fds[2];
    if (pipe(fds) != 0) {
        run.failure = std::string("pipe: ") + std::strerror(errno);
        return run;
    }
    Descriptor readEnd;
    Descriptor writeEnd;
    readEnd.adopt(fds[0]);
    writeEnd.adopt(fds[1]);
    const pid_t pid = fork();
    if (pid < 0) {
        run.failure = std::string("fork: ") + std::strerror(errno);
        return run;
    }
    if (pid == 0) {
        readEnd.reset();
        child(writeEnd.get(), work, copies.copies());
    }
    // Without this the parent would itself hold the pipe open, and the read loop would never see
    // its end.
    writeEnd.reset();
    std::string received;
    char buffer[4096];
    // Reads everything before waitpid: a child with more text than the pipe holds would otherwise
    // block in write and never exit.
    for (;;) {
        const ssize_t n = read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }
    readEnd.reset();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // "Dok" gives dropped and the output "ok"; "still root" lacks the mark and becomes the
    // failure.
    run.dropped = !received.empty() && received[0] == kDroppedMark;
    run.completed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (run.dropped) {
        run.output = received.substr(1);
    } else {
        run.failure = received;
    }
    // A function that throws after the mark leaves its message in output with exit code 5, so that
    // text is repeated as the failure.
    if (!run.completed && run.failure.empty()) {
        run.failure = run.output.empty() ? "child ended abnormally" : run.output;
    }
    return run;
}

// The loader reads this variable when a program starts, so it affects programs started afterwards
// and not the calling process. Any earlier value is replaced.
bool UnprivilegedRun::searchLibrariesIn(const std::filesystem::path& directory) {
    return setenv("LD_LIBRARY_PATH", directory.c_str(), 1) == 0;
}

}  // namespace test
}  // namespace nolt

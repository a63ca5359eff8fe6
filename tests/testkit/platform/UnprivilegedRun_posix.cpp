#include "testkit/UnprivilegedRun.h"

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace nolt {
namespace test {

namespace {

constexpr uid_t kNobody = 65534;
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
    void reset() {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

  private:
    int m_fd = -1;
};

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

// Runs in the child; never returns.
[[noreturn]] void child(int fd, const std::function<std::string()>& work) {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        writeAll(fd, std::string("setuid failed: ") + std::strerror(errno));
        _exit(3);
    }
    if (geteuid() == 0 || getuid() == 0) {
        writeAll(fd, "still root");
        _exit(4);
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

UnprivilegedRun UnprivilegedRun::of(const std::function<std::string()>& work) {
    UnprivilegedRun run;
    run.supported = true;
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
        child(writeEnd.get(), work);
    }
    writeEnd.reset();
    std::string received;
    char buffer[4096];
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
    run.dropped = !received.empty() && received[0] == kDroppedMark;
    run.completed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (run.dropped) {
        run.output = received.substr(1);
    } else {
        run.failure = received;
    }
    if (!run.completed && run.failure.empty()) {
        run.failure = run.output.empty() ? "child ended abnormally" : run.output;
    }
    return run;
}

}  // namespace test
}  // namespace nolt

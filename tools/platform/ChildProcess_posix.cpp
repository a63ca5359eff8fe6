#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace nolt {
namespace host {
namespace platform {

namespace {

class Descriptor {
  public:
    explicit Descriptor(const int fd_ = -1) : fd(fd_) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }
    void reset() {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }

  private:
    int fd;
};

class SpawnSettings {
  public:
    SpawnSettings() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

std::string signalName(const int number) {
    struct Name {
        int number;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"},
        {SIGILL, "SIGILL"},   {SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"}, {SIGTRAP, "SIGTRAP"},
        {SIGPIPE, "SIGPIPE"}, {SIGSYS, "SIGSYS"}};
    for (const Name& name : kNames) {
        if (name.number == number) {
            return name.name;
        }
    }
    return "signal " + std::to_string(number);
}

// Reads what is there without waiting; false at the end of the pipe.
bool drain(const int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) {
            return false;
        }
        return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Whether the child has ended, without reaping it, so that its process group id cannot be taken
// by another process before the group is killed.
bool hasEnded(const pid_t child) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == child;
}

int reap(const pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The descriptor of the channel in the child, kept apart from the standard descriptors.
constexpr int kChannelSlot = 3;

}  // namespace

ChildEnd runSelf(const std::vector<std::string>& arguments, const std::chrono::milliseconds limit) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    Descriptor readEnd(ends[0]);
    Descriptor writeEnd(ends[1]);
    SpawnSettings settings;
    posix_spawn_file_actions_addopen(&settings.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&settings.actions, writeEnd.get(), kChannelSlot);
    // What plugin code prints must not mix with the parent's answer on standard output.
    posix_spawn_file_actions_adddup2(&settings.actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawnattr_setpgroup(&settings.attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&settings.attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&defaults, number);
    }
    posix_spawnattr_setsigdefault(&settings.attributes, &defaults);
    posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                       POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> words;
    words.push_back("nolt-plugins");
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started = posix_spawn(&child, "/proc/self/exe", &settings.actions,
                                    &settings.attributes, argv.data(), environ);
    if (started != 0) {
        throw std::runtime_error(std::string("cannot start a child process: ") +
                                 std::strerror(started));
    }
    writeEnd.reset();
    fcntl(readEnd.get(), F_SETFL, fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);

    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool open = true;
    bool ended = false;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            break;
        }
        if (open) {
            // Short waits: a child that ended while a process it started holds the pipe open
            // is noticed all the same.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            pollfd watched{readEnd.get(), POLLIN, 0};
            poll(&watched, 1, static_cast<int>(std::min<long long>(left.count() + 1, 50)));
            open = drain(readEnd.get(), end.sent);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (hasEnded(child)) {
            ended = true;
            break;
        }
    }
    // The child and whatever it started go; the child's entry stays until it is reaped below.
    kill(-child, SIGKILL);
    const int status = reap(child);
    if (open) {
        drain(readEnd.get(), end.sent);
    }
    if (!ended) {
        end.how = ChildEnd::How::killed;
        end.code = SIGKILL;
        end.description = "killed after the time limit";
    } else if (WIFSIGNALED(status)) {
        end.how = ChildEnd::How::crashed;
        end.code = static_cast<std::uint32_t>(WTERMSIG(status));
        end.description = "signal " + std::to_string(WTERMSIG(status)) + " (" +
                          signalName(WTERMSIG(status)) + ")";
    } else {
        end.how = ChildEnd::How::exited;
        end.code = static_cast<std::uint32_t>(WEXITSTATUS(status));
        end.description = "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return end;
}

ParentChannel::ParentChannel() : descriptor(kChannelSlot) {
    // The parent put the channel on its own descriptor; keep it from the plugins' children.
    fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A sanitizer's handlers would report a plugin's crash as an exit status.
    for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        signal(number, SIG_DFL);
    }
}

ParentChannel::~ParentChannel() { close(descriptor); }

void ParentChannel::send(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(descriptor, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

}  // namespace platform
}  // namespace host
}  // namespace nolt

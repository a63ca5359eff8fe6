#include <noltplugin/support/platform/ChildProcess.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <noltplugin/support/platform/UniqueDescriptor.h>

extern char** environ;

namespace nolt {
namespace util {
namespace platform {

namespace {

// The descriptors of the supervisor: the three standard ones, the report channel and the
// lifeline to the host. The worker gets the first four.
constexpr int kChannelSlot = 3;
constexpr int kLifelineSlot = 4;
constexpr int kFirstFreeSlot = 5;

// How long the supervisor may take to kill its tree and end after the host closed the lifeline,
// before the host kills the supervisor itself.
constexpr std::chrono::seconds kStopGrace{2};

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

    // The child starts with no signal blocked and every signal at its default (a host that ignores
    // SIGCHLD or SIGPIPE passes that on otherwise), in a process group of its own.
    void freshSignalsAndGroup() {
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t all;
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

std::string errorText(const int number) {
    return std::string(std::strerror(number)) + " (" + std::to_string(number) + ")";
}

void setNonBlocking(const int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A copy of the descriptor at kFirstFreeSlot or above, closed at exec, so that placing the child's
// descriptors on 0 to 4 can overwrite none of them.
int aboveTheSlots(UniqueDescriptor& fd) {
    const int moved = fcntl(fd.get(), F_DUPFD_CLOEXEC, kFirstFreeSlot);
    if (moved < 0) {
        return -1;
    }
    fd.reset(moved);
    return moved;
}

std::string signalName(const int number) {
    struct Name {
        int number;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"},
        {SIGILL, "SIGILL"},   {SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"}, {SIGTRAP, "SIGTRAP"},
        {SIGPIPE, "SIGPIPE"}, {SIGSYS, "SIGSYS"},   {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
        {SIGINT, "SIGINT"},   {SIGHUP, "SIGHUP"},   {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"},
        {SIGUSR2, "SIGUSR2"}};
    for (const Name& name : kNames) {
        if (name.number == number) {
            return name.name;
        }
    }
    return "SIG" + std::to_string(number);
}

ChildEnd endOfStatus(const int status) {
    ChildEnd end;
    if (WIFSIGNALED(status)) {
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

// The supervisor's report of the worker's end on the lifeline: "exit N", "signal N", or
// "fehlstart N" (the worker could not be started, errno N).
std::string reportOfStatus(const int status) {
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status)) + "\n";
    }
    return "exit " + std::to_string(WEXITSTATUS(status)) + "\n";
}

std::optional<ChildEnd> endOfReport(const std::string& report) {
    std::istringstream words(report);
    std::string how;
    long long code = -1;
    if (!(words >> how >> code) || code < 0 || code > 255) {
        return std::nullopt;
    }
    if (how == "signal") {
        return endOfStatus(static_cast<int>(code) & 0x7F);
    }
    if (how == "exit") {
        return endOfStatus(static_cast<int>(code) << 8);
    }
    if (how == "fehlstart") {
        ChildEnd end;
        end.code = 127;
        end.description = "the worker could not be started: " + errorText(static_cast<int>(code));
        return end;
    }
    return std::nullopt;
}

bool writeAll(const int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

struct ChildProcess::State {
    pid_t pid = -1;
    // Signals and polls the supervisor safely also when the host reaps children itself; -1 where
    // the system has none.
    UniqueDescriptor pidfd;
    UniqueDescriptor input;
    UniqueDescriptor channel;
    UniqueDescriptor output;
    UniqueDescriptor lifeline;
    std::string report;
    bool lifelineEnded = false;
    bool inputPending = false;
    bool reaped = false;
    // The supervisor's own status, when this process reaped it.
    std::optional<int> status;
    bool stopping = false;
    std::chrono::steady_clock::time_point stopDeadline;
    std::optional<ChildEnd> end;

    // Reaps the supervisor if it has ended; a host that ignores SIGCHLD or reaps every child
    // itself leaves nothing to reap (ECHILD).
    void reapIfEnded() {
        if (reaped) {
            return;
        }
        int code = 0;
        const pid_t got = waitpid(pid, &code, WNOHANG);
        if (got == pid) {
            status = code;
        }
        if (got == pid || (got < 0 && errno == ECHILD)) {
            reaped = true;
        }
    }

    // Kills the supervisor itself, only while it cannot have been reaped by someone else.
    void killSupervisor() {
        if (pidfd.get() >= 0) {
            pidfd_send_signal(pidfd.get(), SIGKILL, nullptr, 0);
            return;
        }
        siginfo_t info;
        std::memset(&info, 0, sizeof info);
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == 0) {
            kill(pid, SIGKILL);
        }
    }

    void readLifeline() {
        if (lifelineEnded) {
            return;
        }
        char buffer[256];
        for (;;) {
            const ssize_t got = ::read(lifeline.get(), buffer, sizeof buffer);
            if (got > 0) {
                // The supervisor writes one short report; more is not its doing.
                if (report.size() < 1024) {
                    report.append(buffer, static_cast<std::size_t>(got));
                }
                continue;
            }
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            }
            lifelineEnded = true;
            return;
        }
    }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : m_state(std::move(state)) {}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  std::string& fehler) {
    if (access(program.c_str(), X_OK) != 0) {
        const int number = errno;
        fehler = (number == ENOENT ? "Programm nicht gefunden: " : "Programm nicht ausfuehrbar: ") +
                 program + " (" + errorText(number) + ")";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        fehler = "kein Socket fuer die Anfrage: " + errorText(errno);
        return nullptr;
    }
    state->input.reset(pair[0]);
    UniqueDescriptor inputEnd(pair[1]);
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        fehler = "kein Socket fuer die Lebensleitung: " + errorText(errno);
        return nullptr;
    }
    state->lifeline.reset(pair[0]);
    UniqueDescriptor lifelineEnd(pair[1]);
    if (pipe2(pair, O_CLOEXEC) != 0) {
        fehler = "keine Pipe fuer den Kanal: " + errorText(errno);
        return nullptr;
    }
    state->channel.reset(pair[0]);
    UniqueDescriptor channelEnd(pair[1]);
    if (pipe2(pair, O_CLOEXEC) != 0) {
        fehler = "keine Pipe fuer die Ausgabe: " + errorText(errno);
        return nullptr;
    }
    state->output.reset(pair[0]);
    UniqueDescriptor outputEnd(pair[1]);
    if (aboveTheSlots(inputEnd) < 0 || aboveTheSlots(lifelineEnd) < 0 ||
        aboveTheSlots(channelEnd) < 0 || aboveTheSlots(outputEnd) < 0) {
        fehler = "kein freier Deskriptor: " + errorText(errno);
        return nullptr;
    }

    SpawnSettings settings;
    posix_spawn_file_actions_adddup2(&settings.actions, inputEnd.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&settings.actions, outputEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&settings.actions, outputEnd.get(), STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&settings.actions, channelEnd.get(), kChannelSlot);
    posix_spawn_file_actions_adddup2(&settings.actions, lifelineEnd.get(), kLifelineSlot);
    settings.freshSignalsAndGroup();

    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    const int started = posix_spawn(&state->pid, program.c_str(), &settings.actions,
                                    &settings.attributes, argv.data(), environ);
    if (started != 0) {
        fehler = program + " konnte nicht gestartet werden: " + errorText(started);
        return nullptr;
    }
    state->pidfd.reset(pidfd_open(state->pid, 0));
    for (const int fd :
         {state->input.get(), state->lifeline.get(), state->channel.get(), state->output.get()}) {
        setNonBlocking(fd);
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

ChildProcess::~ChildProcess() {
    State& s = *m_state;
    if (!gone()) {
        stop();
        // The supervisor kills its tree and ends; if it does not, it is killed itself.
        while (!gone()) {
            waitForAny({this}, std::chrono::milliseconds(50));
            if (!s.lifelineEnded && std::chrono::steady_clock::now() >= s.stopDeadline) {
                s.killSupervisor();
                s.lifeline.reset();
                s.lifelineEnded = true;
            }
            if (s.lifelineEnded && !s.reaped) {
                int status = 0;
                pid_t got = 0;
                while ((got = waitpid(s.pid, &status, 0)) < 0 && errno == EINTR) {
                }
                if (got == s.pid) {
                    s.status = status;
                }
                s.reaped = true;
            }
        }
    }
}

bool ChildProcess::read(const Stream stream, std::string& into, const std::size_t limit) {
    UniqueDescriptor& fd = stream == Stream::channel ? m_state->channel : m_state->output;
    if (fd.get() < 0) {
        return false;
    }
    char buffer[65536];
    std::size_t taken = 0;
    while (taken < limit) {
        const ssize_t got = ::read(fd.get(), buffer, std::min(sizeof buffer, limit - taken));
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            taken += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        fd.reset();
        return false;
    }
    return true;
}

std::optional<std::size_t> ChildProcess::write(const std::string_view bytes) {
    State& s = *m_state;
    if (s.input.get() < 0) {
        return std::nullopt;
    }
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        // No SIGPIPE when the child is gone: the host's disposition stays as it is.
        const ssize_t sent = send(s.input.get(), bytes.data() + taken, bytes.size() - taken,
                                  MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            taken += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        s.input.reset();
        s.inputPending = false;
        return std::nullopt;
    }
    s.inputPending = taken < bytes.size();
    return taken;
}

void ChildProcess::closeInput() {
    m_state->input.reset();
    m_state->inputPending = false;
}

void ChildProcess::stop() {
    State& s = *m_state;
    if (s.stopping) {
        return;
    }
    s.stopping = true;
    s.stopDeadline = std::chrono::steady_clock::now() + kStopGrace;
    closeInput();
    // The supervisor reads the end of the lifeline as the order to kill the tree; its report
    // comes back on the same socket.
    if (s.lifeline.get() >= 0) {
        shutdown(s.lifeline.get(), SHUT_WR);
    }
}

std::optional<ChildEnd> ChildProcess::end() {
    State& s = *m_state;
    if (s.end) {
        return s.end;
    }
    s.readLifeline();
    const std::size_t lineEnd = s.report.find('\n');
    if (lineEnd != std::string::npos) {
        s.end = endOfReport(s.report.substr(0, lineEnd));
    }
    if (!s.end && s.lifelineEnded) {
        s.reapIfEnded();
        if (s.status) {
            // No supervisor of ours, or one that was killed: its own end is all there is.
            s.end = endOfStatus(*s.status);
        } else if (s.reaped) {
            ChildEnd end;
            end.code = 127;
            end.description = "the scanner ended without a report";
            s.end = end;
        }
    }
    return s.end;
}

bool ChildProcess::gone() {
    State& s = *m_state;
    s.readLifeline();
    end();
    if (s.lifelineEnded) {
        s.reapIfEnded();
    }
    return s.lifelineEnded && s.reaped;
}

void waitForAny(const std::vector<ChildProcess*>& children, const std::chrono::milliseconds limit) {
    std::vector<pollfd> watched;
    bool reaping = false;
    for (ChildProcess* const child : children) {
        ChildProcess::State& s = *child->m_state;
        for (const int fd : {s.channel.get(), s.output.get()}) {
            if (fd >= 0) {
                watched.push_back(pollfd{fd, POLLIN, 0});
            }
        }
        if (!s.lifelineEnded && s.lifeline.get() >= 0) {
            watched.push_back(pollfd{s.lifeline.get(), POLLIN, 0});
        }
        if (s.inputPending && s.input.get() >= 0) {
            watched.push_back(pollfd{s.input.get(), POLLOUT, 0});
        }
        if (s.lifelineEnded && !s.reaped) {
            if (s.pidfd.get() >= 0) {
                watched.push_back(pollfd{s.pidfd.get(), POLLIN, 0});
            } else {
                reaping = true;
            }
        }
    }
    long long wait = std::max<long long>(0, limit.count());
    if (reaping) {
        // Without a process descriptor the end of a supervisor that has closed its lifeline is
        // noticed by looking again soon.
        wait = std::min<long long>(wait, 5);
    }
    poll(watched.data(), watched.size(), static_cast<int>(std::min<long long>(wait, INT_MAX)));
}

// The worker's side.

ParentChannel::ParentChannel(int /*argc*/, char** /*argv*/) : m_channel(kChannelSlot) {
    if (fcntl(kChannelSlot, F_SETFD, FD_CLOEXEC) != 0) {
        m_channel = -1;
    }
    // The supervisor goes only after the worker; should it be killed, the worker goes with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A sanitizer's handlers would report a plugin's crash as an exit status.
    for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
        signal(number, SIG_DFL);
    }
}

ParentChannel::~ParentChannel() {
    if (m_channel >= 0) {
        close(static_cast<int>(m_channel));
    }
}

std::string ParentChannel::readRequest(const std::size_t limit) {
    std::string request;
    char buffer[65536];
    while (request.size() < limit) {
        const ssize_t got =
            ::read(STDIN_FILENO, buffer, std::min(sizeof buffer, limit - request.size()));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(got));
        if (request.size() >= 6 && (request.compare(0, 5, "ende\n") == 0 ||
                                    request.find("\nende\n") != std::string::npos)) {
            break;
        }
    }
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        close(nothing);
    }
    return request;
}

bool ParentChannel::send(const std::string_view text) {
    return m_channel >= 0 && writeAll(static_cast<int>(m_channel), text.data(), text.size());
}

namespace {

// Closes every descriptor from kFirstFreeSlot on: what the host's process had open without
// close-on-exec is no business of the scanner's.
void closeStrayDescriptors() {
    if (close_range(kFirstFreeSlot, ~0U, 0) == 0) {
        return;
    }
    std::vector<int> open;
    if (DIR* const directory = opendir("/proc/self/fd")) {
        while (const dirent* const entry = readdir(directory)) {
            const int fd = std::atoi(entry->d_name);
            if (fd >= kFirstFreeSlot && fd != dirfd(directory)) {
                open.push_back(fd);
            }
        }
        closedir(directory);
    }
    for (const int fd : open) {
        close(fd);
    }
}

void ignoreSignal(int /*number*/) {}

// The children of this process, as the kernel lists them; empty when it cannot say.
std::vector<pid_t> ownChildren() {
    std::vector<pid_t> children;
    const std::string self = std::to_string(getpid());
    std::ifstream list("/proc/" + self + "/task/" + self + "/children");
    pid_t pid = 0;
    while (list >> pid) {
        children.push_back(pid);
    }
    if (list.is_open()) {
        return children;
    }
    // Without that list: every process whose parent is this one.
    if (DIR* const processes = opendir("/proc")) {
        while (const dirent* const entry = readdir(processes)) {
            const long long candidate = std::atoll(entry->d_name);
            if (candidate <= 0) {
                continue;
            }
            std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
            const std::string line((std::istreambuf_iterator<char>(stat)),
                                   std::istreambuf_iterator<char>());
            const std::size_t afterName = line.rfind(')');
            if (afterName == std::string::npos) {
                continue;
            }
            std::istringstream fields(line.substr(afterName + 1));
            std::string state;
            long long parent = 0;
            if (fields >> state >> parent && parent == getpid()) {
                children.push_back(static_cast<pid_t>(candidate));
            }
        }
        closedir(processes);
    }
    return children;
}

// Kills everything below this process, round by round: every child that is left, which as the
// subreaper includes whatever the worker's processes left orphaned (also those that started
// sessions of their own), until no child is left.
void killTree() {
    for (int round = 0; round < 1000; ++round) {
        pid_t got = 0;
        while ((got = waitpid(-1, nullptr, WNOHANG)) > 0) {
        }
        if (got < 0 && errno == ECHILD) {
            return;
        }
        for (const pid_t child : ownChildren()) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
        }
        while (waitpid(-1, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace

std::optional<int> superviseWorker() {
    closeStrayDescriptors();
    const bool hasLifeline = fcntl(kLifelineSlot, F_SETFD, FD_CLOEXEC) == 0;
    // SIGCHLD only interrupts the wait below, which is the one place it is not blocked.
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    sigset_t started;
    sigprocmask(SIG_BLOCK, &childSignal, &started);
    sigset_t waiting = started;
    sigdelset(&waiting, SIGCHLD);
    struct sigaction onChild {};
    onChild.sa_handler = ignoreSignal;
    sigemptyset(&onChild.sa_mask);
    struct sigaction childBefore {};
    sigaction(SIGCHLD, &onChild, &childBefore);
    struct sigaction ignorePipe {};
    ignorePipe.sa_handler = SIG_IGN;
    sigemptyset(&ignorePipe.sa_mask);
    struct sigaction pipeBefore {};
    sigaction(SIGPIPE, &ignorePipe, &pipeBefore);
    // Set before the fork, so that nothing the worker starts can be orphaned past this process;
    // the flag is not inherited.
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    const pid_t worker = fork();
    if (worker == 0) {
        // The worker, in a process group of its own, with the signals as the program got them
        // and without the lifeline.
        setpgid(0, 0);
        close(kLifelineSlot);
        sigaction(SIGCHLD, &childBefore, nullptr);
        sigaction(SIGPIPE, &pipeBefore, nullptr);
        sigprocmask(SIG_SETMASK, &started, nullptr);
        return std::nullopt;
    }
    if (worker < 0) {
        const std::string report = "fehlstart " + std::to_string(errno) + "\n";
        if (hasLifeline) {
            writeAll(kLifelineSlot, report.data(), report.size());
        }
        return 0;
    }
    setpgid(worker, worker);

    int workerStatus = 0;
    bool workerEnded = false;
    bool stopped = false;
    while (!workerEnded) {
        pollfd lifeline{kLifelineSlot, POLLIN, 0};
        const int ready = ppoll(&lifeline, hasLifeline && !stopped ? 1 : 0, nullptr, &waiting);
        if (ready > 0 && (lifeline.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char ignored[64];
            const ssize_t got = ::read(kLifelineSlot, ignored, sizeof ignored);
            if (got <= 0 && !(got < 0 && errno == EINTR)) {
                // The host wants the check to end, or is gone.
                stopped = true;
                kill(-worker, SIGKILL);
                kill(worker, SIGKILL);
            }
        }
        // The worker stays unreaped until its process group is killed: its number cannot be
        // taken by another process meanwhile. Orphans are reaped with the tree.
        siginfo_t info;
        std::memset(&info, 0, sizeof info);
        if (waitid(P_PID, static_cast<id_t>(worker), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == worker) {
            workerEnded = true;
        }
    }
    kill(-worker, SIGKILL);
    while (waitpid(worker, &workerStatus, 0) < 0 && errno == EINTR) {
    }
    if (hasLifeline) {
        const std::string report = reportOfStatus(workerStatus);
        writeAll(kLifelineSlot, report.data(), report.size());
    }
    killTree();
    return 0;
}

void endProcess(const int status) { _exit(status); }

}  // namespace platform
}  // namespace util
}  // namespace nolt

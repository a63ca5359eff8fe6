// What the scanner leaves of the host's process: no signal disposition or mask changed, no
// subreaper flag, no child, no descriptor; a host that ignores SIGCHLD or reaps every child itself
// still gets its verdicts; a plugin's process in a session of its own ends with the scan; and the
// scanner's worker inherits no descriptor of the host's but its own four.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "scanner/ScannerTestSupport.h"

namespace nolt {
namespace test {
namespace {

std::set<int> openDescriptors() {
    std::set<int> open;
    DIR* const directory = opendir("/proc/self/fd");
    while (const dirent* const entry = readdir(directory)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(directory)) {
            open.insert(std::atoi(entry->d_name));
        }
    }
    closedir(directory);
    return open;
}

struct ProcessState {
    sigset_t mask;
    struct sigaction child;
    struct sigaction pipe;
    int subreaper = -1;
    std::set<int> descriptors;

    static ProcessState now() {
        ProcessState state;
        pthread_sigmask(SIG_SETMASK, nullptr, &state.mask);
        sigaction(SIGCHLD, nullptr, &state.child);
        sigaction(SIGPIPE, nullptr, &state.pipe);
        prctl(PR_GET_CHILD_SUBREAPER, &state.subreaper);
        state.descriptors = openDescriptors();
        return state;
    }
};

void reapAll(int /*signal*/) {
    const int saved = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

class ScannerHostState : public Scanner {
  protected:
    void installCrashExitAndGood() {
        install(hostile("crash_in_types"), "a/noltcheck" + kSuffix);
        install(hostile("exit_in_init"), "b/noltdruck" + kSuffix);
        install(sample("noltcheck"), "c/noltcheck" + kSuffix);
    }
    void expectTheVerdicts(const TestManager& manager) {
        EXPECT_EQ(manager.getRegistriertePlugins().size(), 1u);
        const AbgelehnterKandidat* const crash =
            rejected(manager, tree.path() / "a" / ("noltcheck" + kSuffix));
        ASSERT_NE(crash, nullptr);
        EXPECT_EQ(crash->art, NOLT_ABLEHNUNG_ABSTURZ);
        const AbgelehnterKandidat* const exit =
            rejected(manager, tree.path() / "b" / ("noltdruck" + kSuffix));
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->art, NOLT_ABLEHNUNG_BEENDET);
        EXPECT_EQ(exit->abbruch.code, 3);
    }
};

TEST_F(ScannerHostState, TheHostsProcessStateIsLeftAsItWas) {
    installCrashExitAndGood();
    const ProcessState before = ProcessState::now();
    {
        const std::unique_ptr<TestManager> manager = start();
        expectTheVerdicts(*manager);
    }
    const ProcessState after = ProcessState::now();
    for (int signal = 1; signal < NSIG; ++signal) {
        EXPECT_EQ(sigismember(&before.mask, signal), sigismember(&after.mask, signal)) << signal;
    }
    EXPECT_EQ(after.child.sa_handler, before.child.sa_handler);
    EXPECT_EQ(after.pipe.sa_handler, before.pipe.sa_handler);
    EXPECT_EQ(after.subreaper, before.subreaper);
    EXPECT_EQ(after.descriptors, before.descriptors);
    // No child is left, not even a zombie.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// ECHILD is expected then: the end of a scanner is told by its lifeline.
TEST_F(ScannerHostState, AHostThatIgnoresSigchldOrReapsEveryChildStillGetsItsVerdicts) {
    installCrashExitAndGood();
    for (const bool reaps : {false, true}) {
        SCOPED_TRACE(reaps ? "reaps every child" : "ignores SIGCHLD");
        NoltPruefprozess::vergissAlle();
        struct sigaction host {};
        host.sa_handler = reaps ? reapAll : SIG_IGN;
        sigemptyset(&host.sa_mask);
        host.sa_flags = SA_RESTART;
        struct sigaction before {};
        sigaction(SIGCHLD, &host, &before);
        {
            const std::unique_ptr<TestManager> manager = start();
            expectTheVerdicts(*manager);
        }
        sigaction(SIGCHLD, &before, nullptr);
    }
}

TEST_F(ScannerHostState, AProcessInASessionOfItsOwnEndsWithTheScan) {
    install(hostile("grandchild_in_init"), "noltcheck" + kSuffix);
    const fs::path pidFile = tree.path() / "grandchild.pid";
    const ScopedEnvironment file("NOLT_FIXTURE_PIDFILE", pidFile.string());
    const std::unique_ptr<TestManager> manager = start();
    const AbgelehnterKandidat* const hang =
        rejected(*manager, tree.path() / ("noltcheck" + kSuffix));
    ASSERT_NE(hang, nullptr);
    EXPECT_EQ(hang->art, NOLT_ABLEHNUNG_HAENGT);
    std::ifstream in(pidFile);
    pid_t grandchild = 0;
    ASSERT_TRUE(in >> grandchild) << "the plugin's process did not start";
    EXPECT_EQ(kill(grandchild, 0), -1) << "process " << grandchild << " outlived the scan";
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(ScannerHostState, TheWorkerInheritsNoDescriptorOfTheHosts) {
    install(hostile("descriptors_in_load"), "noltcheck" + kSuffix);
    const fs::path listFile = tree.path() / "descriptors.txt";
    const ScopedEnvironment file("NOLT_FIXTURE_PIDFILE", listFile.string());
    // A descriptor the host left open across exec.
    const int inheritable = open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 0);
    NoltPruefprozess::setzeDiensteBenutzen(true);
    start();
    close(inheritable);
    std::ifstream in(listFile);
    std::set<int> seen;
    int fd = 0;
    std::string target;
    while (in >> fd >> target) {
        // The worker's own view of its mappings, which the checked load keeps open.
        const bool ownMaps = target.rfind("/proc/", 0) == 0 && target.size() > 5 &&
                             target.compare(target.size() - 5, 5, "/maps") == 0;
        if (!ownMaps) {
            seen.insert(fd);
        }
    }
    // Standard input, output and error, and the report channel.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace test
}  // namespace nolt

// Runs a piece of test work in a child process that has given up root's privileges, so that a
// test of an unreadable directory means something when the suite runs as root (root reads every
// directory). POSIX only: on Windows the run reports that it is not supported.
#ifndef TESTS_TESTKIT_UNPRIVILEGEDRUN_H
#define TESTS_TESTKIT_UNPRIVILEGEDRUN_H

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nolt {
namespace test {

struct UnprivilegedRun {
    // False where the platform offers no such run; failure then says why.
    bool supported = false;
    // The child confirmed that its real and effective user ids were not 0 before the work ran.
    bool dropped = false;
    // The work ran to its end and the child exited normally.
    bool completed = false;
    std::string output;
    std::string failure;

    // Forks; the child drops to user and group 65534 if it is root, checks that it did, runs the
    // work and sends back what it returns. The work must not use GoogleTest assertions.
    //
    // The build tree may lie below a directory that the unprivileged user cannot enter, so the
    // child cannot load a library from there. libraries names the shared libraries that the work
    // loads by name and that the program has not loaded yet (a plugin fixture's dependencies):
    // each is copied into a temporary directory that everyone may read, and the child loads the
    // copies after it dropped its privileges, so that the dynamic loader finds them among the
    // loaded libraries by their names. A copy that cannot be loaded fails the run.
    static UnprivilegedRun of(const std::function<std::string()>& work,
                              const std::vector<std::filesystem::path>& libraries = {});

    // For work that starts a program: programs started by this process from now on look for
    // their shared libraries in the directory first (LD_LIBRARY_PATH), so that a readable copy of
    // a program finds readable copies of its libraries. False where that is not supported.
    static bool searchLibrariesIn(const std::filesystem::path& directory);
};

}  // namespace test
}  // namespace nolt

#endif

/*
 * Starts the program with posix_spawn, waits for it to end and returns what it wrote. The child's
 * output goes to two files in a temporary directory rather than through pipes, so a large output
 * cannot block it. The files are read only after waitpid has reported the end.
 */
#include "../ToolRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testkit/TempDir.h"

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace nolt {
namespace test {

namespace {

// A file that cannot be opened yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Frees the actions on every way out of runTool, including the throws. Copying is off, as two
// owners would destroy the same actions twice.
class SpawnActions {
  public:
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions; }

  private:
    posix_spawn_file_actions_t actions;
};

}  // namespace

ToolResult runTool(const std::string& program, const std::vector<std::string>& arguments) {
    const TempDir capture;
    const std::string outPath = (capture.path() / "out").string();
    const std::string errPath = (capture.path() / "err").string();
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // argv points into these strings, so the vector must be complete before the first pointer is
    // taken and must outlive the spawn.
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started =
        posix_spawn(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (started != 0) {
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(started));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // A signal can interrupt the wait while the child still runs; only then is it repeated.
        if (errno != EINTR) {
            throw std::runtime_error("waitpid failed: " + std::string(std::strerror(errno)));
        }
    }
    ToolResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

}  // namespace test
}  // namespace nolt

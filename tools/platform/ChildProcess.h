// Runs this program again as a child process for one piece of work that may take the process
// with it (the isolated probe of a plugin candidate), and the child's side of the channel back.
// POSIX: posix_spawn of /proc/self/exe in a process group of its own, the answer over a pipe
// read with poll, kill and waitpid at the time limit. Windows: CreateProcessW of the module's own
// file, the answer over a pipe, WaitForSingleObject and TerminateProcess at the time limit.
#ifndef NOLT_TOOLS_PLATFORM_CHILDPROCESS_H
#define NOLT_TOOLS_PLATFORM_CHILDPROCESS_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace nolt {
namespace host {
namespace platform {

struct ChildEnd {
    enum class How {
        // Ended by itself with an exit status.
        exited,
        // Ended by a signal (POSIX) or an unhandled exception (Windows).
        crashed,
        // Still running at the time limit, and killed.
        killed
    };
    How how = How::exited;
    // The exit status; the signal number; or the exception code, such as 0xC0000005.
    std::uint32_t code = 0;
    // "signal 11 (SIGSEGV)", "exception 0xC0000005 (access violation)", "exit status 3".
    std::string description;
    // Everything the child sent on its channel, also when it did not end well.
    std::string sent;
};

// Starts this program with the arguments (after its own name), collects what the child sends
// until it ends, and kills it (with the processes it started) when it runs longer than the
// limit. Throws std::runtime_error when the child cannot be started.
ChildEnd runSelf(const std::vector<std::string>& arguments, std::chrono::milliseconds limit);

// The child's side. Opening it keeps standard output for the channel and sends whatever else is
// written there (by plugin code) to standard error; it also turns off what would hold up or
// report a crash (crash dialogs, the debugger, core files, handlers that would turn a signal
// into an exit status), so the parent sees the crash as it is.
class ParentChannel {
  public:
    ParentChannel();
    ~ParentChannel();
    ParentChannel(const ParentChannel&) = delete;
    ParentChannel& operator=(const ParentChannel&) = delete;

    // Written at once, unbuffered, so that what was sent arrives even if the process dies next.
    void send(const std::string& text);

  private:
    int descriptor;
};

}  // namespace platform
}  // namespace host
}  // namespace nolt

#endif

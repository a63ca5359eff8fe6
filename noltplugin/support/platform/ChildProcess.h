// Operating-system half of the child processes that check plugin candidates (the scanner): the
// host's side starts a child with three streams and stops it with everything it started; the
// child's side takes over its streams and makes a crash end the process as a crash. The portable
// loop over running children is ChildProcessLoop; the scanner itself is in noltplugin/scanner/.
//
// The host's side changes no process-wide state: no signal disposition, no signal mask beyond
// the calling thread's for the length of a call, no subreaper flag, no handle made inheritable
// for longer than the start of the child.
//
// POSIX: the program started is the scanner's supervisor. It gets the request on standard input
// (a socket), the report channel on descriptor 3, standard output and error on one pipe, and on
// descriptor 4 a socket back to the host (the lifeline); every other descriptor is closed. The
// supervisor starts the worker, which runs the plugin code, is the subreaper of everything the
// worker starts, reports the worker's end over the lifeline, and kills the whole tree when the
// host closes the lifeline or the worker ends. Windows: the program started is the worker itself,
// started suspended and without a window in a job object that kills the tree when the host closes
// it, with only its three streams inherited (the channel's handle number is the last argument).
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_CHILDPROCESS_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_CHILDPROCESS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolt {
namespace util {
namespace platform {

// The file-name suffix of programs.
#if defined(_WIN32)
inline constexpr char kProgramSuffix[] = ".exe";
#else
inline constexpr char kProgramSuffix[] = "";
#endif

// How a worker ended.
struct ChildEnd {
    enum class How {
        // By itself, with an exit status.
        exited,
        // By a signal (POSIX) or an unhandled exception (Windows).
        crashed
    };
    How how = How::exited;
    // The exit status, the signal number or the exception code (such as 0xC0000005).
    std::uint32_t code = 0;
    // "exit status 3", "signal 11 (SIGSEGV)", "exception 0xC0000005 (access violation)".
    std::string description;
};

class ChildProcess {
  public:
    enum class Stream { channel, output };

    // Starts the program with the arguments (after its own name). Null, with the reason in
    // fehler, when it cannot be started; a missing program is reported as such.
    static std::unique_ptr<ChildProcess> start(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               std::string& fehler);

    // Stops the child and what it started if they still run, and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Appends what the stream holds now, without waiting and at most limit bytes; false once the
    // stream has ended (every writer gone).
    bool read(Stream stream, std::string& into, std::size_t limit);
    // Hands the bytes to the child's standard input without waiting: returns how many it took
    // now (0 when it takes none now), or nothing once the child can take no more.
    std::optional<std::size_t> write(std::string_view bytes);
    // The child's standard input ends when what was written has been read.
    void closeInput();
    // Stops the worker and everything it started; its end follows as a crash by SIGKILL
    // (POSIX) or an exit with status 1 (Windows).
    void stop();
    // How the worker ended, once that is known.
    std::optional<ChildEnd> end();
    // The child is gone: its end is known and nothing of it runs any more (POSIX: the supervisor
    // has closed the lifeline after killing the tree).
    bool gone();

  private:
    struct State;
    explicit ChildProcess(std::unique_ptr<State> state);
    friend void waitForAny(const std::vector<ChildProcess*>& children,
                           std::chrono::milliseconds limit);

    std::unique_ptr<State> m_state;
};

// Waits until one of the children has something to read or has ended, one whose input is not yet
// all written can take more, or the time is up. Returns early when interrupted.
void waitForAny(const std::vector<ChildProcess*>& children, std::chrono::milliseconds limit);

// The worker's side of the streams: the request read whole from standard input, the report
// channel written unbuffered, and a crash ended as a crash.
class ParentChannel {
  public:
    // Takes the channel from its descriptor (POSIX) or from the handle number of the last
    // argument (Windows); without one, sending writes nothing. Turns off what would hold up a
    // crash or turn it into an exit status: core files and the sanitizers' handlers (POSIX),
    // error dialogs, the debugger and the runtime's abort (Windows).
    ParentChannel(int argc, char** argv);
    ~ParentChannel();
    ParentChannel(const ParentChannel&) = delete;
    ParentChannel& operator=(const ParentChannel&) = delete;

    // Reads standard input to its end, or until it holds a line "ende", at most limit bytes;
    // afterwards standard input reads nothing.
    std::string readRequest(std::size_t limit);
    // Written at once, so that what was sent arrives also when the process dies next. False
    // when the channel is gone.
    bool send(std::string_view text);

  private:
    std::intptr_t m_channel;
};

// POSIX: this process, started as the scanner, becomes the supervisor: it forks the worker (it
// runs no thread and no plugin code yet, so the fork is safe and spares a second program start),
// supervises it and returns the supervisor's exit code; in the worker it returns nothing, with the
// signals as the program got them. Windows: returns nothing, and the caller is the worker.
std::optional<int> superviseWorker();

// Ends the process at once with the status, without running exit handlers or the destructors of
// statics (the plugins' libraries are unloaded, a sanitizer's leak report would turn into a
// status).
[[noreturn]] void endProcess(int status);

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif

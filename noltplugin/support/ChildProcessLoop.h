// The one loop over running child processes, driven from the calling thread: waits for the first
// child with news or the earliest deadline, hands each child what is queued for its input, keeps
// what each sends on its report channel (bounded) and drains and counts its output, so that a
// child that prints a lot is never held up by its parent. The operating-system half is
// platform::ChildProcess; the scanner's host side (KandidatenPruefung) is its user.
#ifndef NOLTPLUGIN_SUPPORT_CHILDPROCESSLOOP_H
#define NOLTPLUGIN_SUPPORT_CHILDPROCESSLOOP_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <noltplugin/support/platform/ChildProcess.h>

namespace nolt {
namespace util {

class WatchedChild {
  public:
    using Clock = std::chrono::steady_clock;

    // channelRoom: at most this many received bytes are kept untaken; the child waits while
    // they are.
    WatchedChild(std::unique_ptr<platform::ChildProcess> process, std::size_t channelRoom);

    platform::ChildProcess& process() { return *m_process; }

    // Queues bytes for the child's input; with closeAfter, its input ends after them.
    void send(std::string bytes, bool closeAfter);
    // What arrived on the channel and was not taken yet; the owner erases what it takes.
    std::string& received() { return m_received; }
    bool channelEnded() const { return m_channelEnded; }
    // Bytes the child wrote to its standard output and error.
    std::uint64_t outputBytes() const { return m_outputBytes; }

    // When the owner wants to hear of the child again at the latest; none: only on news.
    std::optional<Clock::time_point> deadline;
    bool overdue(const Clock::time_point now) const { return deadline && now >= *deadline; }

  private:
    friend void driveChildren(const std::vector<WatchedChild*>& children,
                              std::chrono::milliseconds atMost);
    void pump();

    std::unique_ptr<platform::ChildProcess> m_process;
    std::size_t m_channelRoom;
    std::string m_received;
    bool m_channelEnded = false;
    bool m_outputEnded = false;
    std::uint64_t m_outputBytes = 0;
    std::string m_toSend;
    bool m_closeAfter = false;
};

// One round: writes what is queued, waits until a child has news, the earliest deadline has come
// or atMost has passed, then reads every channel and output. Returns after the round.
void driveChildren(const std::vector<WatchedChild*>& children, std::chrono::milliseconds atMost);

}  // namespace util
}  // namespace nolt

#endif

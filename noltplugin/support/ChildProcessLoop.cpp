/*
 * Moves bytes between the calling thread and a set of child processes, one round per call of
 * driveChildren. Queued input is offered before the wait and again after it, then channel and
 * output are read. What a child does not take at once stays in m_toSend for a later round.
 */
#include <noltplugin/support/ChildProcessLoop.h>

#include <algorithm>
#include <utility>

namespace nolt {
namespace util {

namespace {

// What a round reads of a child's output at most before it looks at the others again.
constexpr std::size_t kOutputPerRound = 1 << 20;

}  // namespace

WatchedChild::WatchedChild(std::unique_ptr<platform::ChildProcess> process,
                           const std::size_t channelRoom)
    : m_process(std::move(process)), m_channelRoom(channelRoom) {}

// Once closeAfter was given, a later call without it does not take it back.
void WatchedChild::send(std::string bytes, const bool closeAfter) {
    m_toSend += bytes;
    m_closeAfter = m_closeAfter || closeAfter;
    pump();
}

void WatchedChild::pump() {
    if (!m_toSend.empty()) {
        const std::optional<std::size_t> taken = m_process->write(m_toSend);
        if (!taken) {
            // The child reads no more; what it did not take is no use to it.
            m_toSend.clear();
        } else {
            m_toSend.erase(0, *taken);
        }
    }
    // Closes only after the last queued byte is gone; a queue cleared because the child stopped
    // reading counts as well.
    if (m_toSend.empty() && m_closeAfter) {
        m_process->closeInput();
        m_closeAfter = false;
    }
}

void driveChildren(const std::vector<WatchedChild*>& children,
                   const std::chrono::milliseconds atMost) {
    std::vector<platform::ChildProcess*> processes;
    auto wait = atMost;
    const WatchedChild::Clock::time_point now = WatchedChild::Clock::now();
    for (WatchedChild* const child : children) {
        child->pump();
        processes.push_back(child->m_process.get());
        if (child->deadline) {
            // The cast drops fractions, so one millisecond is added to avoid waking just before
            // the deadline: 2.4 ms left wait 3. A deadline long past gives a negative value, which
            // becomes 0.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*child->deadline - now) +
                std::chrono::milliseconds(1);
            wait = std::max(std::chrono::milliseconds(0), std::min(wait, left));
        }
    }
    platform::waitForAny(processes, wait);
    for (WatchedChild* const child : children) {
        child->pump();
        // A full buffer is not read until the owner erases something, which also keeps the
        // subtraction above zero.
        if (!child->m_channelEnded && child->m_received.size() < child->m_channelRoom) {
            child->m_channelEnded =
                !child->m_process->read(platform::ChildProcess::Stream::channel, child->m_received,
                                        child->m_channelRoom - child->m_received.size());
        }
        if (!child->m_outputEnded) {
            std::string output;
            child->m_outputEnded = !child->m_process->read(platform::ChildProcess::Stream::output,
                                                           output, kOutputPerRound);
            child->m_outputBytes += output.size();
        }
    }
}

}  // namespace util
}  // namespace nolt

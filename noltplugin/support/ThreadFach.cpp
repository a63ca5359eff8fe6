#include <noltplugin/support/ThreadFach.h>

#include <atomic>

namespace nolt {
namespace util {

namespace {

// Written once per thread, at its first question.
std::atomic<std::size_t> naechstesFach{0};

}  // namespace

std::size_t threadFach() noexcept {
    thread_local const std::size_t fach =
        naechstesFach.fetch_add(1, std::memory_order_relaxed) % kFaecher;
    return fach;
}

}  // namespace util
}  // namespace nolt

/*
 * Keeps one mutex-guarded list of addresses, used as a stack by enter(), leave() and address(),
 * whose last element is the current answer.
 */
#include <noltplugin/support/FrameworkModule.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace nolt {
namespace util {
namespace framework_module {

namespace {

struct Entries {
    std::mutex mutex;
    std::vector<const void*> addresses;
};

Entries& entries() {
    // Built on first use, so an enter() during another library's static initialisation finds it
    // ready.
    static Entries instance;
    return instance;
}

}  // namespace

void enter(const void* const address) {
    Entries& e = entries();
    const std::lock_guard<std::mutex> lock(e.mutex);
    e.addresses.push_back(address);
}

void leave(const void* const address) {
    Entries& e = entries();
    const std::lock_guard<std::mutex> lock(e.mutex);
    const auto found = std::find(e.addresses.rbegin(), e.addresses.rend(), address);
    if (found != e.addresses.rend()) {
        // base() of a reverse iterator lies one past its element, hence next(): with {A, B, A},
        // leaving A erases index 2. An unknown address changes nothing.
        e.addresses.erase(std::next(found).base());
    }
}

const void* address() {
    Entries& e = entries();
    const std::lock_guard<std::mutex> lock(e.mutex);
    return e.addresses.empty() ? nullptr : e.addresses.back();
}

}  // namespace framework_module
}  // namespace util
}  // namespace nolt

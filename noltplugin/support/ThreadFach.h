// The calling thread's slot (Fach) among kFaecher. Counters that many threads change at once are
// split into one per slot, each on a cache line of its own, so that threads on different slots
// write no line in common; a sum over the slots gives the whole. Threads are given slots in turn
// as they first ask, so up to kFaecher threads that run at the same time share none. Private to the
// framework: the plugin records' use counts and the extensions' lists of handed-out objects use it.
#ifndef NOLTPLUGIN_SUPPORT_THREADFACH_H
#define NOLTPLUGIN_SUPPORT_THREADFACH_H

#include <cstddef>

namespace nolt {
namespace util {

constexpr std::size_t kFaecher = 32;
// The unit that caches move between cores on the processors the framework is built for.
constexpr std::size_t kCacheZeile = 64;

// The calling thread's slot, from 0 to kFaecher - 1; the same for the thread's whole life.
std::size_t threadFach() noexcept;

}  // namespace util
}  // namespace nolt

#endif

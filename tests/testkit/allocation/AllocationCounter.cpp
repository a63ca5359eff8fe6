// Replaces the global operator new and delete to count heap allocations. On Windows the
// replacement reaches only this program, not the allocations made inside a DLL.
#include "testkit/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_allocations{0};
// How many allocations may still succeed before one fails; a negative value means that no failure
// is planned.
std::atomic<long> g_untilFailure{-1};

// Counts the request, then takes one step off the countdown. After failAllocationAfter(2) two
// requests see 2 and 1 and succeed, the third sees 0 and fails, and the counter stays at -1, so
// later ones succeed again.
void* countedAllocation(std::size_t size) {
    ++g_allocations;
    long left = g_untilFailure.load();
    // A failed exchange reloads left, so the loop tries again with the current value, and only one
    // thread can take the 0.
    while (left >= 0 && !g_untilFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) {
        return nullptr;
    }
    // malloc(0) may return null, which would look like a failed allocation.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
    void* const memory = countedAllocation(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

}  // namespace

namespace nolt {
namespace test {

long allocationCount() { return g_allocations.load(); }

void failAllocationAfter(const long allocations) { g_untilFailure.store(allocations); }

}  // namespace test
}  // namespace nolt

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
// Passes on the null of a failure, as a noexcept function cannot throw bad_alloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
// The memory comes from malloc, so every form of delete must give it to free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

/*
 * Both forms of new share one helper that counts the request and then calls malloc, while the
 * deletes only free, so the count never falls.
 */
#include "BenchAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_allocations{0};

void* allocateOrThrow(const std::size_t size) {
    // Counted before malloc runs, so a request that ends in bad_alloc counts too.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the check below would take for exhausted memory.
    void* const memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

}  // namespace

long nolt::bench::allocationCount() { return g_allocations.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

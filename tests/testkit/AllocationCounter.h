// Heap allocation counter for the allocation tests. Linking the object library
// nolt_allocation_counter replaces the global operator new and delete of that test program, so it
// is only linked into programs of their own.
#ifndef TESTS_TESTKIT_ALLOCATIONCOUNTER_H
#define TESTS_TESTKIT_ALLOCATIONCOUNTER_H

namespace nolt {
namespace test {

// Allocations through operator new of this program since it started.
long allocationCount();

// After this many more allocations, the next one fails with std::bad_alloc (a nothrow one with
// null), once; -1, the default, never.
void failAllocationAfter(long allocations);

// On Windows the replacement does not reach allocations made inside noltplugin.dll or the C++
// runtime DLL; tests of the framework's allocations are skipped there.
#ifdef _WIN32
constexpr bool kCounterSeesLibraryAllocations = false;
#else
constexpr bool kCounterSeesLibraryAllocations = true;
#endif

}  // namespace test
}  // namespace nolt

#endif

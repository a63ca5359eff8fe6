// Heap allocation counter of the benchmark programs: linking BenchAllocations.cpp replaces the
// global operator new and delete of the program, so that a benchmark can report allocations per
// iteration next to its time.
#ifndef BENCH_BENCHALLOCATIONS_H
#define BENCH_BENCHALLOCATIONS_H

namespace nolt {
namespace bench {

// Allocations through operator new of this program since it started.
long allocationCount();

}  // namespace bench
}  // namespace nolt

#endif

// Counts the heap allocations of this benchmark binary.
//
// AllocationCounter.cpp replaces the global operator new, so every
// allocation made through it, in the benchmarks, in the floors and in the
// policy and host libraries, adds one to a per-thread count. A benchmark
// reads the count before and after the calls it measures.
#ifndef ZELTRA_BENCH_ALLOCATIONCOUNTER_H
#define ZELTRA_BENCH_ALLOCATIONCOUNTER_H

#include <cstdint>

namespace Zeltra {
namespace Bench {

// Allocations made by the calling thread since it started.
std::uint64_t AllocationCount() noexcept;

}  // namespace Bench
}  // namespace Zeltra

#endif  // ZELTRA_BENCH_ALLOCATIONCOUNTER_H

// How a benchmark measures a library call beside its floor.
//
// The calls run in batches. Each round times one batch of library calls and
// one batch of floor calls, taking turns at going first, on the same inputs,
// so that a busy spell of the machine slows both alike and the ratio keeps
// its meaning. The library's time is the benchmark's (manual) time; the
// counters give the rest, per call:
//   floor_ns      the floor's time
//   ratio         library time / floor time
//   allocs        the library call's allocations
//   floor_allocs  the floor's allocations
// Allocations are counted inside the timed parts only.
#ifndef ZELTRA_BENCH_MEASUREAGAINSTFLOOR_H
#define ZELTRA_BENCH_MEASUREAGAINSTFLOOR_H

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

namespace Zeltra {
namespace Bench {

// Calls per timed batch of an operation that returns a value.
constexpr std::size_t kCallsPerBatch = 64;
// Names per timed batch of an operation that rewrites a list. A batch holds
// one fresh list per call, so small lists make larger batches; the bound keeps
// a batch's strings in the first-level cache.
constexpr std::size_t kNamesPerBatch = 128;

// What the timed batches of one side add up to.
struct Tally {
  double seconds = 0;
  std::uint64_t allocations = 0;
};

// Runs `prepare` untimed, then `batch` timed, adding the latter to `tally`.
// Returns the batch's seconds.
template <class Prepare, class Batch>
double TimeBatch(Tally& tally, const Prepare& prepare, const Batch& batch) {
  using Clock = std::chrono::steady_clock;
  prepare();
  const std::uint64_t before = AllocationCount();
  const Clock::time_point start = Clock::now();
  batch();
  const Clock::time_point stop = Clock::now();
  tally.allocations += AllocationCount() - before;
  const double seconds = std::chrono::duration<double>(stop - start).count();
  tally.seconds += seconds;
  return seconds;
}

// Rounds of a library batch and a floor batch of `calls` calls each.
template <class Prepare, class LibraryBatch, class FloorBatch>
void MeasureRounds(benchmark::State& state, std::size_t calls, const Prepare& prepare,
                   const LibraryBatch& libraryBatch, const FloorBatch& floorBatch) {
  Tally library;
  Tally floor;
  bool libraryFirst = true;
  while (state.KeepRunningBatch(static_cast<benchmark::IterationCount>(calls))) {
    double librarySeconds = 0;
    if (libraryFirst) {
      librarySeconds = TimeBatch(library, prepare, libraryBatch);
      TimeBatch(floor, prepare, floorBatch);
    } else {
      TimeBatch(floor, prepare, floorBatch);
      librarySeconds = TimeBatch(library, prepare, libraryBatch);
    }
    libraryFirst = !libraryFirst;
    state.SetIterationTime(librarySeconds);
  }
  using benchmark::Counter;
  state.counters["floor_ns"] = Counter(floor.seconds * 1e9, Counter::kAvgIterations);
  state.counters["ratio"] = Counter(floor.seconds > 0 ? library.seconds / floor.seconds : 0);
  state.counters["allocs"] =
      Counter(static_cast<double>(library.allocations), Counter::kAvgIterations);
  state.counters["floor_allocs"] =
      Counter(static_cast<double>(floor.allocations), Counter::kAvgIterations);
}

// For operations that return a value. The result is destroyed inside the
// timed part, as a caller's copy would be.
template <class Library, class Floor>
void MeasureCalls(benchmark::State& state, const Library& library, const Floor& floor) {
  const auto batchOf = [](const auto& call) {
    return [&call] {
      for (std::size_t i = 0; i < kCallsPerBatch; ++i) {
        auto result = call();
        benchmark::DoNotOptimize(&result);
      }
    };
  };
  MeasureRounds(
      state, kCallsPerBatch, [] {}, batchOf(library), batchOf(floor));
}

// For operations that rewrite a list: every call gets its own copy of
// `input`, refilled before each batch outside the timed part.
template <class Library, class Floor>
void MeasureOnFreshLists(benchmark::State& state, const std::vector<std::string>& input,
                         const Library& library, const Floor& floor) {
  const std::size_t calls =
      std::max<std::size_t>(1, kNamesPerBatch / std::max<std::size_t>(1, input.size()));
  std::vector<std::vector<std::string>> lists(calls, input);
  const auto refill = [&lists, &input] {
    for (std::vector<std::string>& list : lists) {
      list = input;
    }
  };
  const auto batchOf = [&lists](const auto& call) {
    return [&lists, &call] {
      for (std::vector<std::string>& list : lists) {
        call(list);
      }
      benchmark::ClobberMemory();
    };
  };
  MeasureRounds(state, calls, refill, batchOf(library), batchOf(floor));
}

}  // namespace Bench
}  // namespace Zeltra

#endif  // ZELTRA_BENCH_MEASUREAGAINSTFLOOR_H

// Registers an operation as one benchmark that measures the library's call
// beside its floor (MeasureAgainstFloor.h), after checking once that both
// give the same result from the same input. A floor that disagrees is
// reported at once and counted; the binary then stops before measuring
// anything, since its ratio would mean nothing.
#ifndef ZELTRA_BENCH_REGISTEROPERATION_H
#define ZELTRA_BENCH_REGISTEROPERATION_H

#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "MeasureAgainstFloor.h"

namespace Zeltra {
namespace Bench {

// How many operations were checked so far, and how many floors disagreed.
struct AgreementTally {
  std::size_t checked = 0;
  std::size_t disagreeing = 0;
};

inline AgreementTally& Agreement() {
  static AgreementTally tally;
  return tally;
}

inline void CheckAgreement(bool agree, const std::string& name) {
  ++Agreement().checked;
  if (!agree) {
    ++Agreement().disagreeing;
    std::cerr << "zeltra_policy_bench: the floor of " << name
              << " gives another result than the library\n";
  }
}

// An operation that rewrites a list in place.
template <class Library, class Floor>
void RegisterListOperation(const std::string& name, const std::vector<std::string>& input,
                           Library library, Floor floor) {
  std::vector<std::string> byLibrary = input;
  std::vector<std::string> byFloor = input;
  library(byLibrary);
  floor(byFloor);
  CheckAgreement(byLibrary == byFloor, name);
  benchmark::RegisterBenchmark(name.c_str(), [input, library, floor](benchmark::State& state) {
    MeasureOnFreshLists(state, input, library, floor);
  })->UseManualTime();
}

// An operation that returns a value; `contents` turns a result into
// something comparable.
template <class Library, class Floor, class Contents>
void RegisterValueOperation(const std::string& name, Library library, Floor floor,
                            Contents contents) {
  CheckAgreement(contents(library()) == contents(floor()), name);
  benchmark::RegisterBenchmark(name.c_str(), [library, floor](benchmark::State& state) {
    MeasureCalls(state, library, floor);
  })->UseManualTime();
}

}  // namespace Bench
}  // namespace Zeltra

#endif  // ZELTRA_BENCH_REGISTEROPERATION_H

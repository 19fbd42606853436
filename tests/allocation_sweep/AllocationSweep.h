// Sweeping the allocations of one operation: the operation is run again and
// again, the first allocation failing, then the second, and so on, until a
// run makes fewer allocations than the failing index and completes. Each run
// checks the operation's failure guarantee; the sweep checks after each run
// that every block allocated during it has been given back.
//
//   SweepAllocationFailures("SetImplementationListOrder", "new entry",
//                           [&](std::size_t failingIndex) {
//     auto policy = ...;                       // not armed: set-up may allocate
//     const std::string before = Describe(*policy);
//     const bool failed = FailsWithBadAlloc(failingIndex, [&] { policy->...; });
//     if (failed) EXPECT_EQ(Describe(*policy), before);
//     return failed;                           // objects go here
//   });
#ifndef ZELTRA_TESTS_ALLOCATION_SWEEP_ALLOCATIONSWEEP_H
#define ZELTRA_TESTS_ALLOCATION_SWEEP_ALLOCATIONSWEEP_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "AllocationCountdown.h"

namespace Zeltra {
namespace Testing {

// Runs `call` with the allocation of index `failingIndex` failing. True when
// that failure left the call as std::bad_alloc; false when the call made no
// more than `failingIndex` allocations and completed. A failure that the call
// swallowed and did not pass on is a test failure.
template <class Call>
bool FailsWithBadAlloc(std::size_t failingIndex, Call&& call) {
  bool swallowed = false;
  try {
    AllocationCountdown countdown(failingIndex);
    call();
    swallowed = countdown.Fired();
  } catch (const std::bad_alloc&) {
    return true;
  }
  EXPECT_FALSE(swallowed) << "allocation " << failingIndex
                          << " failed, yet the call returned normally";
  return false;
}

// Runs `attempt(failingIndex)` for failingIndex 0, 1, 2, ... until it returns
// false, checking that each attempt leaves no allocation alive. Returns the
// number of failure points, the attempts that failed, and records it under
// `operation` for the summary printed when the program ends.
std::size_t SweepAllocationFailures(const std::string& operation, const std::string& variant,
                                    const std::function<bool(std::size_t)>& attempt);

}  // namespace Testing
}  // namespace Zeltra

#endif  // ZELTRA_TESTS_ALLOCATION_SWEEP_ALLOCATIONSWEEP_H

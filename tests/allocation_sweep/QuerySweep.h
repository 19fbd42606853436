// Sweeping a const call on a configured policy: a failure leaves the policy
// unchanged, and a completed call returns what it returns unarmed.
#ifndef ZELTRA_TESTS_ALLOCATION_SWEEP_QUERYSWEEP_H
#define ZELTRA_TESTS_ALLOCATION_SWEEP_QUERYSWEEP_H

#include <cstddef>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "AllocationSweep.h"
#include "SweepFixture.h"

namespace Zeltra {
namespace Testing {

// `query` takes the policy as `const Proc::PolicyDefault&` and returns a
// value that compares with ==; everything it passes is made beforehand.
template <class Query>
void SweepQuery(const std::string& operation, const std::string& variant, std::size_t entries,
                Query query) {
  const auto reference = ConfiguredPolicy(entries);
  const std::string before = Describe(*reference);
  const auto expected = query(*reference);
  SweepAllocationFailures(operation, variant, [&](std::size_t failingIndex) {
    const auto policy = ConfiguredPolicy(entries);
    std::optional<decltype(query(*policy))> result;
    const bool failed = FailsWithBadAlloc(failingIndex, [&] { result.emplace(query(*policy)); });
    const std::string state = Describe(*policy);
    EXPECT_TRUE(state == before) << operation << " (" << variant << ") changed the policy:\n"
                                 << StateDifference(state, before);
    if (!failed) {
      EXPECT_TRUE(result && *result == expected) << operation << " (" << variant << ")";
    }
    return failed;
  });
}

}  // namespace Testing
}  // namespace Zeltra

#endif  // ZELTRA_TESTS_ALLOCATION_SWEEP_QUERYSWEEP_H

// Allocation failures in the factories: a factory that fails has destroyed
// the half-built policy and left nothing allocated.
#include <gtest/gtest.h>

#include "AllocationSweep.h"
#include "SweepFixture.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::PolicyDefault;

TEST(PolicyFactoriesSweep, FailedFactoryLeavesNothing) {
  using Factory = boost::intrusive_ptr<PolicyDefault> (*)();
  const struct {
    const char* name;
    Factory factory;
  } factories[] = {{"CreateDecoderPolicy", &PolicyDefault::CreateDecoderPolicy},
                   {"CreateEncoderPolicy", &PolicyDefault::CreateEncoderPolicy},
                   {"CreateMuxerPolicy", &PolicyDefault::CreateMuxerPolicy},
                   {"CreateParserPolicy", &PolicyDefault::CreateParserPolicy}};
  for (const auto& [name, factory] : factories) {
    // An unarmed run gives the state to compare with; the temporary policy is gone by the end of
    // this statement, before the sweep starts counting.
    const std::string expected = Describe(*factory());
    // The init-capture copies the function pointer because C++17 does not let a lambda capture a
    // structured binding directly.
    const std::size_t failurePoints =
        SweepAllocationFailures(name, "", [&, factory = factory](std::size_t failingIndex) {
          boost::intrusive_ptr<PolicyDefault> policy;
          const std::int64_t liveBefore = LiveAllocations();
          const bool failed = FailsWithBadAlloc(failingIndex, [&] { policy = factory(); });
          if (failed) {
            EXPECT_FALSE(policy);
            // Checked here as well as in the sweep, while the empty pointer is still in scope, so
            // a leak is tied to the factory call alone.
            EXPECT_EQ(LiveAllocations(), liveBefore) << "allocation " << failingIndex << " failing";
          } else {
            // The returned pointer must be the sole owner, or the policy would outlive the
            // attempt.
            EXPECT_EQ(policy->GetRefCount(), 1);
            EXPECT_EQ(Describe(*policy), expected);
          }
          return failed;
        });
    // Zero failure points would mean the countdown never reached the factory's allocations and the
    // sweep had tested nothing.
    EXPECT_GE(failurePoints, 1u) << name << " allocates at least the policy";
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

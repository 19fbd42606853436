// Destroying a policy, by any pointer that may own it, gives back every block
// its five tables hold.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "AllocationCountdown.h"
#include "SweepFixture.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::PolicyDefault;

struct DestructionCase {
  const char* description;
  std::function<void(PolicyDefault*)> destroy;
};

const DestructionCase kDestructionCases[] = {
    {"delete through PolicyDefault*", [](PolicyDefault* policy) { delete policy; }},
    {"std::unique_ptr<PolicyDefault>",
     [](PolicyDefault* policy) { std::unique_ptr<PolicyDefault> owner(policy); }},
    {"delete through IPolicy*",
     [](PolicyDefault* policy) { delete static_cast<Proc::IPolicy*>(policy); }},
    {"delete through IPolicyEx*",
     [](PolicyDefault* policy) { delete static_cast<Proc::IPolicyEx*>(policy); }},
    {"delete through IRefCountable*",
     [](PolicyDefault* policy) { delete static_cast<IRefCountable*>(policy); }},
    {"delete through ISerializable*",
     [](PolicyDefault* policy) { delete static_cast<ISerializable*>(policy); }},
    {"the last boost::intrusive_ptr",
     [](PolicyDefault* policy) { boost::intrusive_ptr<PolicyDefault> owner(policy); }},
};

TEST(PolicyDestruction, EveryOwnerFreesEveryTable) {
  for (const DestructionCase& test : kDestructionCases) {
    SCOPED_TRACE(test.description);
    const std::int64_t liveBefore = LiveAllocations();
    auto* policy = new PolicyDefault;
    Proc::OrderTable defaults;
    defaults[CodecKey('b')] = {NameKey('b'), NameKey('d')};
    policy->SetDefaultImplementationListOrder(defaults);
    Configure(*policy, 4);
    // The policy, and in each of its five tables an entry with long strings.
    EXPECT_GT(LiveAllocations() - liveBefore, 10);
    test.destroy(policy);
    EXPECT_EQ(LiveAllocations(), liveBefore);
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

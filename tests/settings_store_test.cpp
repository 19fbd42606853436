// The setters and getters of a policy's per-codec tables.
#include <algorithm>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::OrderTable;
using Proc::PolicyDefault;

class SettingsStore : public ::testing::Test {
 protected:
  // Codec ids with an entry in the disabled table, as Serialize sees them.
  Names DisabledEntries() const { return ChildNames(SettingsTree(*policy)["Disabled"]); }

  boost::intrusive_ptr<PolicyDefault> policy{new PolicyDefault};
};

TEST_F(SettingsStore, FreshPolicyAnswersEmptyForEveryCodecId) {
  for (const std::string& codec :
       {std::string(), IFormatCodecVideo::CODEC_ID_H264, std::string("unknown")}) {
    EXPECT_TRUE(policy->GetImplementationListOrder(codec).empty());
    EXPECT_TRUE(policy->GetCustomImplementationListOrder(codec).empty());
    EXPECT_TRUE(policy->GetDisabledImplementations(codec).empty());
    EXPECT_EQ(policy->GetExclusiveImplementation(codec), "");
    EXPECT_FALSE(policy->IsImplementationDisabled(codec, ""));
  }
  EXPECT_TRUE(DisabledEntries().empty());
}

// The disabled and restricted setters follow one set of entry rules, each
// on its own table.
struct MembershipStep {
  std::string codec;
  std::string name;
  bool member;
};

struct MembershipCase {
  const char* description;
  std::vector<MembershipStep> steps;
  Names expectedSetOfP;
  bool expectEntryForP;  // only observable for the disabled table
};

const MembershipCase kMembershipCases[] = {
    {"enabling without an entry creates none", {{"P", "X", false}}, {}, false},
    {"disabling twice holds the name once", {{"P", "X", true}, {"P", "X", true}}, {"X"}, true},
    {"re-enabling leaves an empty entry", {{"P", "X", true}, {"P", "X", false}}, {}, true},
    {"enabling another name keeps the first", {{"P", "X", true}, {"P", "Y", false}}, {"X"}, true},
    {"other codec ids are separate", {{"Q", "X", true}}, {}, false},
    {"letter case makes another codec id", {{"p", "X", true}, {"P ", "X", true}}, {}, false},
    {"the set is sorted by bytes",
     {{"P", "b", true}, {"P", "B", true}, {"P", "a", true}},
     {"B", "a", "b"},
     true},
};

TEST_F(SettingsStore, DisabledEntryRules) {
  for (const MembershipCase& test : kMembershipCases) {
    SCOPED_TRACE(test.description);
    boost::intrusive_ptr<PolicyDefault> fresh(new PolicyDefault);
    for (const MembershipStep& step : test.steps) {
      fresh->SetImplementationDisabled(step.codec, step.name, step.member);
    }
    const Proc::ImplementationSet set = fresh->GetDisabledImplementations("P");
    EXPECT_EQ(Names(set.begin(), set.end()), test.expectedSetOfP);
    const Names entries = ChildNames(SettingsTree(*fresh)["Disabled"]);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "P") == 1, test.expectEntryForP);
    for (const char* name : {"X", "Y", "a"}) {
      EXPECT_FALSE(fresh->IsImplementationRestricted("P", name));
    }
  }
}

TEST_F(SettingsStore, RestrictedEntryRulesLeaveDisabledTableAlone) {
  for (const MembershipCase& test : kMembershipCases) {
    SCOPED_TRACE(test.description);
    boost::intrusive_ptr<PolicyDefault> fresh(new PolicyDefault);
    for (const MembershipStep& step : test.steps) {
      fresh->SetImplementationRestricted(step.codec, step.name, step.member);
    }
    const Proc::ImplementationSet set = fresh->GetDisabledImplementations("P");
    EXPECT_EQ(Names(set.begin(), set.end()), test.expectedSetOfP);
    for (const std::string& name : test.expectedSetOfP) {
      EXPECT_TRUE(fresh->IsImplementationRestricted("P", name));
    }
    // Restricted names are never persisted and make no disabled entry.
    EXPECT_TRUE(ChildNames(SettingsTree(*fresh)["Disabled"]).empty());
  }
}

TEST_F(SettingsStore, ExclusiveLastCallWinsAndFalseClearsWhateverName) {
  policy->SetExclusiveImplementation("P", "X", true);
  policy->SetExclusiveImplementation("P", "Y", true);
  EXPECT_EQ(policy->GetExclusiveImplementation("P"), "Y");
  EXPECT_EQ(policy->GetExclusiveImplementation("Q"), "");

  policy->SetExclusiveImplementation("Q", "Z", true);
  policy->SetExclusiveImplementation("P", "not-the-stored-name", false);
  EXPECT_EQ(policy->GetExclusiveImplementation("P"), "");
  EXPECT_EQ(policy->GetExclusiveImplementation("Q"), "Z");

  // Clearing a codec id without an entry changes nothing.
  policy->SetExclusiveImplementation("R", "X", false);
  EXPECT_EQ(policy->GetExclusiveImplementation("R"), "");
}

TEST_F(SettingsStore, CustomOrderIsStoredUnchanged) {
  const Names order = {"X", "X", "", "Y"};
  policy->SetImplementationListOrder("P", order);
  EXPECT_EQ(policy->GetCustomImplementationListOrder("P"), order);
  EXPECT_EQ(policy->GetImplementationListOrder("P"), order);

  policy->SetImplementationListOrder("P", {"Z"});
  EXPECT_EQ(policy->GetImplementationListOrder("P"), Names{"Z"});
}

TEST_F(SettingsStore, CustomOrderHidesDefaultEvenWhenEmpty) {
  OrderTable defaults;
  defaults["P"] = {"Y", "X"};
  policy->SetDefaultImplementationListOrder(defaults);
  EXPECT_EQ(policy->GetImplementationListOrder("P"), (Names{"Y", "X"}));
  EXPECT_TRUE(policy->GetCustomImplementationListOrder("P").empty());

  policy->SetImplementationListOrder("P", {});
  EXPECT_TRUE(policy->GetImplementationListOrder("P").empty());
  EXPECT_TRUE(policy->GetCustomImplementationListOrder("P").empty());
  // The empty custom order is an entry: it is persisted.
  EXPECT_EQ(ChildNames(SettingsTree(*policy)["Order"]), Names{"P"});
}

TEST_F(SettingsStore, GettersCreateNoEntry) {
  EXPECT_TRUE(policy->GetImplementationListOrder("unknown").empty());
  EXPECT_TRUE(policy->GetCustomImplementationListOrder("unknown").empty());
  EXPECT_TRUE(policy->GetDisabledImplementations("unknown").empty());
  EXPECT_EQ(policy->GetExclusiveImplementation("unknown"), "");
  const Core::Property tree = SettingsTree(*policy);
  EXPECT_EQ(tree["Order"].Count(), 0u);
  EXPECT_EQ(tree["Disabled"].Count(), 0u);
}

TEST_F(SettingsStore, DefaultOrdersAreExchangedWhole) {
  OrderTable first;
  first["P"] = {"X"};
  policy->SetDefaultImplementationListOrder(first);
  EXPECT_TRUE(first.empty());  // the previous, empty defaults

  policy->SetImplementationListOrder("R", {"custom"});
  OrderTable second;
  second["Q"] = {"Y"};
  policy->SetDefaultImplementationListOrder(second);
  EXPECT_TRUE(policy->GetImplementationListOrder("P").empty());
  EXPECT_EQ(policy->GetImplementationListOrder("Q"), Names{"Y"});
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second["P"], Names{"X"});
  EXPECT_EQ(policy->GetImplementationListOrder("R"), Names{"custom"});

  OrderTable none;
  policy->SetDefaultImplementationListOrder(none);
  EXPECT_TRUE(policy->GetImplementationListOrder("Q").empty());
  EXPECT_EQ(policy->GetImplementationListOrder("R"), Names{"custom"});
}

TEST_F(SettingsStore, GettersReturnCopies) {
  policy->SetImplementationListOrder("P", {"X"});
  policy->SetImplementationDisabled("P", "X", true);
  std::vector<std::string> order = policy->GetImplementationListOrder("P");
  order.push_back("changed");
  Proc::ImplementationSet disabled = policy->GetDisabledImplementations("P");
  disabled.insert("changed");
  EXPECT_EQ(policy->GetImplementationListOrder("P"), Names{"X"});
  EXPECT_FALSE(policy->IsImplementationDisabled("P", "changed"));
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

// Disabled, restricted and exclusive implementations: the single-name
// queries, GetDisabledImplementations and FilterDisabledImplementations.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::PolicyDefault;

struct Setup {
  Names disabled;         // disabled for "P"
  Names restricted;       // restricted for "P"
  const char* exclusive;  // exclusive for "P", or null
};

boost::intrusive_ptr<PolicyDefault> MakePolicy(const Setup& setup) {
  boost::intrusive_ptr<PolicyDefault> policy(new PolicyDefault);
  for (const std::string& name : setup.disabled) {
    policy->SetImplementationDisabled("P", name, true);
  }
  for (const std::string& name : setup.restricted) {
    policy->SetImplementationRestricted("P", name, true);
  }
  if (setup.exclusive != nullptr) {
    policy->SetExclusiveImplementation("P", setup.exclusive, true);
  }
  return policy;
}

struct FilterCase {
  const char* description;
  Setup setup;
  Names list;
  Names expected;
};

const FilterCase kFilterCases[] = {
    {"no entries leave the list alone", {{}, {}, nullptr}, {"Q", "P", "Q"}, {"Q", "P", "Q"}},
    {"every copy of a disabled name goes",
     {{"Q"}, {}, nullptr},
     {"P", "Q", "P", "R"},
     {"P", "P", "R"}},
    {"restricted names go too", {{}, {"R"}, nullptr}, {"R", "P", "R"}, {"P"}},
    {"both passes run", {{"P"}, {"R"}, nullptr}, {"P", "Q", "R", "S"}, {"Q", "S"}},
    {"exclusive narrows to one copy", {{}, {}, "R"}, {"P", "R", "Q", "R"}, {"R"}},
    {"a disabled exclusive name has no effect", {{"R"}, {}, "R"}, {"P", "R", "Q"}, {"P", "Q"}},
    {"a restricted exclusive name has no effect", {{}, {"R"}, "R"}, {"R", "P"}, {"P"}},
    {"an absent exclusive name has no effect", {{}, {}, "X"}, {"P", "Q"}, {"P", "Q"}},
    {"exclusive on an empty list", {{}, {}, "R"}, {}, {}},
    {"everything switched off", {{"P"}, {"Q"}, nullptr}, {"P", "Q", "P"}, {}},
    {"an empty exclusive name matches the empty name", {{}, {}, ""}, {"P", "", "Q"}, {""}},
    {"an empty exclusive name without empty names", {{}, {}, ""}, {"P", "Q"}, {"P", "Q"}},
    {"matching is exact", {{"q", "Q "}, {"p"}, "r"}, {"P", "Q", "R"}, {"P", "Q", "R"}},
    {"exclusive found after the passes", {{"P"}, {}, "Q"}, {"P", "Q", "P"}, {"Q"}},
};

TEST(DisabledFilter, Cases) {
  for (const FilterCase& test : kFilterCases) {
    SCOPED_TRACE(test.description);
    const auto policy = MakePolicy(test.setup);
    Names list = test.list;
    policy->FilterDisabledImplementations("P", list);
    EXPECT_EQ(list, test.expected);
    // No survivor is one that the single-name query calls disabled.
    for (const std::string& name : list) {
      EXPECT_FALSE(policy->IsImplementationDisabled("P", name)) << name;
    }
    // Other codec ids are untouched by the entries of "P".
    Names other = test.list;
    policy->FilterDisabledImplementations("P2", other);
    EXPECT_EQ(other, test.list);
  }
}

TEST(DisabledFilter, KeepsTheStorage) {
  const auto policy = MakePolicy({{"A"}, {}, "C"});
  Names list = {"A", "B", "C", "D"};
  const std::string* storage = list.data();
  policy->FilterDisabledImplementations("P", list);
  EXPECT_EQ(list, Names{"C"});
  EXPECT_EQ(list.data(), storage);
}

struct QueryCase {
  const char* description;
  Setup setup;
  const char* name;
  bool disabled;
  bool restricted;
};

const QueryCase kQueryCases[] = {
    {"unknown name", {{}, {}, nullptr}, "X", false, false},
    {"disabled only", {{"X"}, {}, nullptr}, "X", true, false},
    {"restricted only", {{}, {"X"}, nullptr}, "X", true, true},
    {"both", {{"X"}, {"X"}, nullptr}, "X", true, true},
    {"letter case differs", {{"X"}, {"X"}, nullptr}, "x", false, false},
    {"trailing blank differs", {{"X"}, {"X"}, nullptr}, "X ", false, false},
    {"the exclusive name does not disable others", {{}, {}, "Y"}, "X", false, false},
    {"the empty name", {{""}, {}, nullptr}, "", true, false},
};

TEST(DisabledFilter, SingleNameQueries) {
  for (const QueryCase& test : kQueryCases) {
    SCOPED_TRACE(test.description);
    const auto policy = MakePolicy(test.setup);
    EXPECT_EQ(policy->IsImplementationDisabled("P", test.name), test.disabled);
    EXPECT_EQ(policy->IsImplementationRestricted("P", test.name), test.restricted);
    EXPECT_EQ(policy->GetDisabledImplementations("P").count(test.name) == 1, test.disabled);
    EXPECT_FALSE(policy->IsImplementationDisabled("p", test.name));
  }
}

TEST(DisabledFilter, GetDisabledImplementationsIsTheSortedUnion) {
  const auto policy = MakePolicy({{"d", "b", "X"}, {"b", "a"}, "z"});
  const Proc::ImplementationSet names = policy->GetDisabledImplementations("P");
  EXPECT_EQ(Names(names.begin(), names.end()), (Names{"X", "a", "b", "d"}));
}

TEST(DisabledFilter, ReEnabledNamesBehaveAsNeverDisabled) {
  const auto policy = MakePolicy({{"X"}, {"Y"}, nullptr});
  policy->SetImplementationDisabled("P", "X", false);
  policy->SetImplementationRestricted("P", "Y", false);
  Names list = {"X", "Y"};
  policy->FilterDisabledImplementations("P", list);
  EXPECT_EQ(list, (Names{"X", "Y"}));
  EXPECT_TRUE(policy->GetDisabledImplementations("P").empty());
  EXPECT_FALSE(policy->IsImplementationDisabled("P", "X"));
}

TEST(DisabledFilter, ExclusiveRemovesNamesTheQueryCallsEnabled) {
  const auto policy = MakePolicy({{}, {}, "R"});
  EXPECT_FALSE(policy->IsImplementationDisabled("P", "Q"));
  Names list = {"Q", "R"};
  policy->FilterDisabledImplementations("P", list);
  EXPECT_EQ(list, Names{"R"});
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

// Allocation failures in the setters and getters. A failed setter leaves its
// table with the previous contents or, where it looks up or creates an entry,
// those plus the new entry, possibly still empty; SetImplementationListOrder
// leaves the previous contents only. A failed getter leaves the policy as it
// was. Nothing is left allocated.
#include <functional>

#include <gtest/gtest.h>

#include "AllocationSweep.h"
#include "QuerySweep.h"
#include "SweepFixture.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::OrderTable;
using Proc::PolicyDefault;
using PolicyCall = std::function<void(PolicyDefault&)>;

struct SetterVariant {
  std::string description;
  std::size_t entries;       // the configured policy it starts from
  PolicyCall call;           // the call under test
  PolicyCall newEmptyEntry;  // makes the empty entry a failure may leave; null for none
};

std::string StateAfter(std::size_t entries, const PolicyCall& change) {
  const auto policy = ConfiguredPolicy(entries);
  if (change) {
    change(*policy);
  }
  return Describe(*policy);
}

void SweepSetter(const std::string& operation, const SetterVariant& variant) {
  const std::string before = StateAfter(variant.entries, nullptr);
  const std::string withEmptyEntry = StateAfter(variant.entries, variant.newEmptyEntry);
  const std::string after = StateAfter(variant.entries, variant.call);
  SweepAllocationFailures(operation, variant.description, [&](std::size_t failingIndex) {
    const auto policy = ConfiguredPolicy(variant.entries);
    const bool failed = FailsWithBadAlloc(failingIndex, [&] { variant.call(*policy); });
    const std::string state = Describe(*policy);
    if (!failed) {
      EXPECT_EQ(state, after) << operation << " (" << variant.description << ")";
    } else if (state != before && state != withEmptyEntry) {
      ADD_FAILURE() << operation << " (" << variant.description << ") with allocation "
                    << failingIndex << " failing left a state other than before:\n"
                    << StateDifference(state, before)
                    << (withEmptyEntry != before ? "nor the one with a new empty entry:\n" +
                                                       StateDifference(state, withEmptyEntry)
                                                 : "");
    }
    return failed;
  });
}

// Where a new key goes among a configured table's keys.
constexpr struct {
  char letter;
  const char* place;
} kNewKeys[] = {{'a', "in front"}, {'c', "after the first"}, {'z', "at the back"}};

using MembershipSetter = void (PolicyDefault::*)(const std::string&, const std::string&, bool);

// Every string a call passes is made beforehand and captured, so that the
// call allocates nothing of its own before it reaches the policy.
std::vector<SetterVariant> MembershipVariants(MembershipSetter set) {
  const std::string held = CodecKey('b');
  const std::string unknown = CodecKey('a');
  const std::string first = NameKey('b');
  const std::string spare = NameKey('y');
  std::vector<SetterVariant> variants;
  for (const std::size_t entries : kEntryCounts) {
    for (const auto& key : kNewKeys) {
      const std::string codecId = CodecKey(key.letter);
      variants.push_back({std::string("new codec id ") + key.place + Beside(entries), entries,
                          [=](PolicyDefault& p) { (p.*set)(codecId, first, true); },
                          [=](PolicyDefault& p) {
                            (p.*set)(codecId, spare, true);
                            (p.*set)(codecId, spare, false);
                          }});
    }
    variants.push_back({"enabling for a codec id without an entry" + Beside(entries), entries,
                        [=](PolicyDefault& p) { (p.*set)(unknown, first, false); }, nullptr});
    if (entries == 0) {
      continue;
    }
    for (const auto& key : kNewKeys) {
      const std::string name = NameKey(key.letter);
      variants.push_back(
          {std::string("new name ") + key.place + " in a set of " + std::to_string(entries),
           entries, [=](PolicyDefault& p) { (p.*set)(held, name, true); }, nullptr});
    }
    variants.push_back({"a name already held" + Beside(entries), entries,
                        [=](PolicyDefault& p) { (p.*set)(held, first, true); }, nullptr});
    variants.push_back({"enabling a held name" + Beside(entries), entries,
                        [=](PolicyDefault& p) { (p.*set)(held, first, false); }, nullptr});
  }
  return variants;
}

TEST(SettingsStoreSweep, SetImplementationDisabled) {
  for (const SetterVariant& variant :
       MembershipVariants(&PolicyDefault::SetImplementationDisabled)) {
    SweepSetter("SetImplementationDisabled", variant);
  }
}

TEST(SettingsStoreSweep, SetImplementationRestricted) {
  for (const SetterVariant& variant :
       MembershipVariants(&PolicyDefault::SetImplementationRestricted)) {
    SweepSetter("SetImplementationRestricted", variant);
  }
}

TEST(SettingsStoreSweep, SetExclusiveImplementation) {
  const std::string held = CodecKey('b');
  const std::string unknown = CodecKey('a');
  const std::string name = NameKey('z');
  const std::string empty;
  for (const std::size_t entries : kEntryCounts) {
    for (const auto& key : kNewKeys) {
      const std::string codecId = CodecKey(key.letter);
      SweepSetter("SetExclusiveImplementation",
                  {std::string("new codec id ") + key.place + Beside(entries), entries,
                   [&](PolicyDefault& p) { p.SetExclusiveImplementation(codecId, name, true); },
                   [&](PolicyDefault& p) { p.SetExclusiveImplementation(codecId, empty, true); }});
    }
    SweepSetter(
        "SetExclusiveImplementation",
        {"clearing a codec id without an entry" + Beside(entries), entries,
         [&](PolicyDefault& p) { p.SetExclusiveImplementation(unknown, empty, false); }, nullptr});
    if (entries == 0) {
      continue;
    }
    SweepSetter(
        "SetExclusiveImplementation",
        {"replacing a name" + Beside(entries), entries,
         [&](PolicyDefault& p) { p.SetExclusiveImplementation(held, name, true); }, nullptr});
    SweepSetter(
        "SetExclusiveImplementation",
        {"clearing a name" + Beside(entries), entries,
         [&](PolicyDefault& p) { p.SetExclusiveImplementation(held, empty, false); }, nullptr});
  }
}

TEST(SettingsStoreSweep, SetImplementationListOrder) {
  const std::string held = CodecKey('b');
  const std::string middle = CodecKey('c');
  const Names order = {NameKey('y'), NameKey('b'), NameKey('y'), ""};
  const Names empty;
  for (const std::size_t entries : kEntryCounts) {
    for (const auto& key : kNewKeys) {
      const std::string codecId = CodecKey(key.letter);
      SweepSetter(
          "SetImplementationListOrder",
          {std::string("new codec id ") + key.place + Beside(entries), entries,
           [&](PolicyDefault& p) { p.SetImplementationListOrder(codecId, order); }, nullptr});
    }
    SweepSetter("SetImplementationListOrder",
                {"empty order for a new codec id" + Beside(entries), entries,
                 [&](PolicyDefault& p) { p.SetImplementationListOrder(middle, empty); }, nullptr});
    SweepSetter("SetImplementationListOrder",
                {"replacing a default order" + Beside(entries), entries,
                 [&](PolicyDefault& p) {
                   p.SetImplementationListOrder(IFormatCodecVideo::CODEC_ID_H264, order);
                 },
                 nullptr});
    if (entries > 0) {
      SweepSetter("SetImplementationListOrder",
                  {"replacing a custom order" + Beside(entries), entries,
                   [&](PolicyDefault& p) { p.SetImplementationListOrder(held, order); }, nullptr});
    }
  }
}

TEST(SettingsStoreSweep, SetDefaultImplementationListOrderAllocatesNothing) {
  for (const std::size_t entries : kEntryCounts) {
    const std::size_t failurePoints = SweepAllocationFailures(
        "SetDefaultImplementationListOrder", Beside(entries), [&](std::size_t failingIndex) {
          const auto policy = ConfiguredPolicy(entries);
          OrderTable defaults;
          defaults[CodecKey('c')] = {NameKey('b'), NameKey('c')};  // made before arming
          return FailsWithBadAlloc(failingIndex,
                                   [&] { policy->SetDefaultImplementationListOrder(defaults); });
        });
    EXPECT_EQ(failurePoints, 0u);
  }
}

TEST(SettingsStoreSweep, Getters) {
  const std::string& h264 = IFormatCodecVideo::CODEC_ID_H264;
  const std::string configured = CodecKey('b');
  const std::string unknown = CodecKey('a');
  for (const std::size_t entries : kEntryCounts) {
    SweepQuery(
        "GetCustomImplementationListOrder", "configured codec id", entries,
        [&](const PolicyDefault& p) { return p.GetCustomImplementationListOrder(configured); });
    SweepQuery("GetImplementationListOrder", "custom order" + Beside(entries), entries,
               [&](const PolicyDefault& p) { return p.GetImplementationListOrder(configured); });
    SweepQuery("GetImplementationListOrder", "default order" + Beside(entries), entries,
               [&](const PolicyDefault& p) { return p.GetImplementationListOrder(h264); });
    SweepQuery("GetImplementationListOrder", "no order" + Beside(entries), entries,
               [&](const PolicyDefault& p) { return p.GetImplementationListOrder(unknown); });
    SweepQuery("GetDisabledImplementations", "configured codec id" + Beside(entries), entries,
               [&](const PolicyDefault& p) { return p.GetDisabledImplementations(configured); });
    SweepQuery("GetExclusiveImplementation", "configured codec id" + Beside(entries), entries,
               [&](const PolicyDefault& p) { return p.GetExclusiveImplementation(configured); });
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

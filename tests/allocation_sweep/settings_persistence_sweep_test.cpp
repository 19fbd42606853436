// Allocation failures in Serialize and Deserialize. Serialize leaves the
// policy unchanged. Deserialize leaves it unchanged when reading the stream
// fails and, when a later step fails, keeps what the setters applied before
// it. Both release the stream reference they held.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationSweep.h"
#include "SweepFixture.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::PolicyDefault;

TEST(SettingsPersistenceSweep, Serialize) {
  for (const std::size_t entries : kEntryCounts) {
    const auto reference = ConfiguredPolicy(entries);
    const std::string before = Describe(*reference);
    const std::string bytes = SerializedBytes(*reference);
    SweepAllocationFailures(
        "Serialize", std::to_string(entries) + " entries", [&](std::size_t failingIndex) {
          const auto policy = ConfiguredPolicy(entries);
          boost::intrusive_ptr<Core::MemoryDataOutput> output(new Core::MemoryDataOutput);
          const bool failed = FailsWithBadAlloc(failingIndex, [&] { policy->Serialize(output); });
          EXPECT_EQ(Describe(*policy), before);
          EXPECT_EQ(output->GetRefCount(), 1);
          if (!failed) {
            EXPECT_EQ(output->Data(), bytes);
          }
          return failed;
        });
  }
}

// Counts the calls of the two setters that Deserialize applies the stream
// through, so that a test knows how far a failed Deserialize got.
class CallCountingPolicy : public PolicyDefault {
 public:
  void SetImplementationListOrder(const std::string& codecId,
                                  const std::vector<std::string>& order) override {
    ++m_setterCalls;
    PolicyDefault::SetImplementationListOrder(codecId, order);
  }
  void SetImplementationDisabled(const std::string& codecId, const std::string& name,
                                 bool disabled) override {
    ++m_setterCalls;
    PolicyDefault::SetImplementationDisabled(codecId, name, disabled);
  }

  std::size_t SetterCalls() const noexcept { return m_setterCalls; }

 private:
  std::size_t m_setterCalls = 0;
};

// One setter call that reading the settings tree below makes, with the empty
// entry a failure inside it may leave (null: none).
struct AppliedCall {
  std::function<void(PolicyDefault&)> apply;
  std::function<void(PolicyDefault&)> newEmptyEntry;
};

TEST(SettingsPersistenceSweep, Deserialize) {
  const std::string spare = NameKey('y');
  const Names ordered = {NameKey('b'), NameKey('d')};
  const Names single = {NameKey('z')};
  Core::Property tree("");
  Core::Property& order = tree.SetChild("Order");
  AddArray(order, CodecKey('c'), ordered);
  AddArray(order, CodecKey('b'), {});
  AddArray(order, IFormatCodecVideo::CODEC_ID_H264, single);
  Core::Property& disabled = tree.SetChild("Disabled");
  AddArray(disabled, CodecKey('b'), {NameKey('c')});
  AddArray(disabled, CodecKey('a'), {NameKey('b'), NameKey('z')});
  AddArray(disabled, CodecKey('z'), {});
  const std::string bytes = TreeBytes(tree);

  // The calls that reading `tree` makes, in order.
  const auto setOrder = [](const std::string& codecId, const Names& names) {
    return AppliedCall{[=](PolicyDefault& p) { p.SetImplementationListOrder(codecId, names); },
                       nullptr};
  };
  const auto disable = [&spare](const std::string& codecId, const std::string& name) {
    return AppliedCall{[=](PolicyDefault& p) { p.SetImplementationDisabled(codecId, name, true); },
                       [=](PolicyDefault& p) {
                         p.SetImplementationDisabled(codecId, spare, true);
                         p.SetImplementationDisabled(codecId, spare, false);
                       }};
  };
  const std::vector<AppliedCall> calls = {
      setOrder(CodecKey('c'), ordered),
      setOrder(CodecKey('b'), {}),
      setOrder(IFormatCodecVideo::CODEC_ID_H264, single),
      disable(CodecKey('b'), NameKey('c')),
      disable(CodecKey('a'), NameKey('b')),
      disable(CodecKey('a'), NameKey('z')),
  };

  for (const std::size_t entries : kEntryCounts) {
    // applied[k]: the state after the first k calls; partly[k]: after the
    // first k calls and the empty entry that call k + 1 may leave.
    std::vector<std::string> applied;
    std::vector<std::string> partly;
    for (std::size_t k = 0; k <= calls.size(); ++k) {
      const boost::intrusive_ptr<PolicyDefault> replay(new CallCountingPolicy);
      Configure(*replay, entries);
      for (std::size_t i = 0; i < k; ++i) {
        calls[i].apply(*replay);
      }
      applied.push_back(Describe(*replay));
      if (k < calls.size() && calls[k].newEmptyEntry) {
        calls[k].newEmptyEntry(*replay);
      }
      partly.push_back(Describe(*replay));
    }

    SweepAllocationFailures(
        "Deserialize", std::to_string(entries) + " entries", [&](std::size_t failingIndex) {
          const boost::intrusive_ptr<CallCountingPolicy> policy(new CallCountingPolicy);
          Configure(*policy, entries);
          const std::size_t callsBefore = policy->SetterCalls();
          boost::intrusive_ptr<Core::MemoryDataInput> input(new Core::MemoryDataInput(bytes));
          const bool failed = FailsWithBadAlloc(failingIndex, [&] { policy->Deserialize(input); });
          const std::size_t made = policy->SetterCalls() - callsBefore;
          const std::string state = Describe(*policy);
          EXPECT_EQ(input->GetRefCount(), 1);
          if (!failed) {
            EXPECT_EQ(made, calls.size());
            EXPECT_EQ(state, applied.back());
          } else if (made == 0) {
            // Reading the stream, or preparing the first call, failed.
            EXPECT_TRUE(state == applied[0]) << "allocation " << failingIndex << " failing:\n"
                                             << StateDifference(state, applied[0]);
          } else {
            // Call `made` was entered: it failed and left nothing or its
            // empty entry, or it completed and the failure came after it.
            EXPECT_TRUE(state == applied[made - 1] || state == partly[made - 1] ||
                        state == applied[made])
                << "allocation " << failingIndex << " failing in or after setter call " << made
                << " left, against the state before that call:\n"
                << StateDifference(state, applied[made - 1]);
          }
          return failed;
        });
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

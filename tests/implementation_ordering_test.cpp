// SortImplementationList: listed names in the order's sequence, the others
// behind them in the host's sequence.
#include <algorithm>
#include <initializer_list>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::OrderTable;
using Proc::PolicyDefault;

struct OrderingCase {
  const char* description;
  const Names* order;  // the custom order of "P"; null: no order at all
  Names list;
  Names expected;
};

// `pattern` `times` times over.
Names Repeated(const Names& pattern, std::size_t times) {
  Names names;
  for (std::size_t i = 0; i < times; ++i) {
    names.insert(names.end(), pattern.begin(), pattern.end());
  }
  return names;
}

// The lists joined, front to back.
Names Joined(std::initializer_list<Names> lists) {
  Names names;
  for (const Names& list : lists) {
    names.insert(names.end(), list.begin(), list.end());
  }
  return names;
}

const Names kABD = {"A", "B", "D"};
const Names kAB = {"A", "B"};
const Names kA = {"A"};
const Names kBAB = {"B", "A", "B"};
const Names kEmpty = {};
const Names kWithEmptyName = {"B", "", "A"};

const OrderingCase kOrderingCases[] = {
    {"empty list stays empty", &kABD, {}, {}},
    {"no order keeps a list without repeats", nullptr, {"Y", "X", "A"}, {"Y", "X", "A"}},
    {"no order gathers repeats at the first place", nullptr, {"X", "Y", "X"}, {"X", "X", "Y"}},
    {"listed names first, unlisted behind", &kABD, {"D", "E", "A", "F"}, {"A", "D", "E", "F"}},
    {"unlisted names keep the host's sequence", &kAB, {"F", "E", "B", "A"}, {"A", "B", "F", "E"}},
    {"copies of a listed name stand together", &kA, {"B", "A", "B", "A"}, {"A", "A", "B", "B"}},
    {"only the first place in the order counts", &kBAB, {"A", "B"}, {"B", "A"}},
    {"letter case and blanks do not match", &kAB, {"b", "A ", "a", "B"}, {"B", "b", "A ", "a"}},
    {"an empty custom order keeps the host's sequence", &kEmpty, {"B", "A", "B"}, {"B", "B", "A"}},
    {"the empty name is listed like any other",
     &kWithEmptyName,
     {"A", "C", "", "B"},
     {"B", "", "A", "C"}},
    {"the empty name unlisted keeps its place", &kAB, {"", "C", "B"}, {"B", "", "C"}},
    {"one name", &kAB, {"Z"}, {"Z"}},
    // Beyond 16 names std::sort partitions before it insertion-sorts, which
    // relies on the ordering being strict.
    {"a long list of listed and unlisted repeats", &kABD,
     Repeated({"X", "D", "A", "Y", "B", "A"}, 6),
     Joined({Repeated({"A"}, 12), Repeated({"B"}, 6), Repeated({"D"}, 6), Repeated({"X"}, 6),
             Repeated({"Y"}, 6)})},
    {"a long list of one listed name", &kA, Repeated({"A"}, 40), Repeated({"A"}, 40)},
    {"a long list of unlisted repeats", &kAB, Repeated({"Z", "Y", "X"}, 10),
     Joined({Repeated({"Z"}, 10), Repeated({"Y"}, 10), Repeated({"X"}, 10)})},
    {"a long list with the listed name last", &kA, Joined({Repeated({"C", "B"}, 12), {"A"}}),
     Joined({{"A"}, Repeated({"C"}, 12), Repeated({"B"}, 12)})},
};

TEST(ImplementationOrdering, Cases) {
  for (const OrderingCase& test : kOrderingCases) {
    SCOPED_TRACE(test.description);
    boost::intrusive_ptr<PolicyDefault> policy(new PolicyDefault);
    OrderTable defaults;
    defaults["P"] = {"B", "A"};  // hidden whenever "P" has a custom order
    if (test.order != nullptr) {
      policy->SetImplementationListOrder("P", *test.order);
      policy->SetDefaultImplementationListOrder(defaults);
    }
    Names list = test.list;
    policy->SortImplementationList("P", list);
    EXPECT_EQ(list, test.expected);
  }
}

TEST(ImplementationOrdering, FollowsTheDefaultOrderWithoutCustomOne) {
  boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
  const std::string& h264 = IFormatCodecVideo::CODEC_ID_H264;
  Names list = {IFormatCodecVideo::DECODER_CUDA_H264_IMPL, IFormatCodec::DECODER_FFMPEG_IMPL,
                IFormatCodecVideo::DECODER_IM_SW_H264_IMPL};
  policy->SortImplementationList(h264, list);
  EXPECT_EQ(list,
            (Names{IFormatCodec::DECODER_FFMPEG_IMPL, IFormatCodecVideo::DECODER_IM_SW_H264_IMPL,
                   IFormatCodecVideo::DECODER_CUDA_H264_IMPL}));
}

TEST(ImplementationOrdering, ChangesNothingInThePolicy) {
  boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
  policy->SetImplementationDisabled("P", "X", true);
  const std::string before = SerializedBytes(*policy);
  Names list = {"X", "Y"};
  policy->SortImplementationList("P", list);
  policy->SortImplementationList(IFormatCodecVideo::CODEC_ID_H264, list);
  EXPECT_EQ(SerializedBytes(*policy), before);
  EXPECT_TRUE(policy->GetCustomImplementationListOrder("P").empty());
}

// An override of GetImplementationListOrder changes what the sort follows.
class ReversedOrderPolicy : public PolicyDefault {
 public:
  std::vector<std::string> GetImplementationListOrder(const std::string& codecId) const override {
    ++calls;
    std::vector<std::string> order = PolicyDefault::GetImplementationListOrder(codecId);
    std::reverse(order.begin(), order.end());
    return order;
  }

  mutable int calls = 0;
};

TEST(ImplementationOrdering, UsesTheOverriddenOrder) {
  boost::intrusive_ptr<ReversedOrderPolicy> policy(new ReversedOrderPolicy);
  policy->SetImplementationListOrder("P", {"A", "B", "C"});
  Names list = {"A", "X", "B", "C"};
  const boost::intrusive_ptr<Proc::IPolicy> asInterface = policy;
  asInterface->SortImplementationList("P", list);
  EXPECT_EQ(list, (Names{"C", "B", "A", "X"}));
  EXPECT_EQ(policy->calls, 1);
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

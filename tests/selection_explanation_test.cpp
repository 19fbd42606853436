// ExplainSelection: an account for every candidate, agreeing with the
// pipeline it explains.
#include <algorithm>

#include <gtest/gtest.h>

#include <proc/SelectionExplanation.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::CandidateAccount;
using Proc::CandidateFate;
using Proc::ExplainSelection;
using Proc::PolicyDefault;
using Proc::SelectionStage;
using V = IFormatCodecVideo;

constexpr std::size_t kNone = CandidateAccount::kNoPosition;

struct Expected {
  std::string name;
  CandidateFate fate;
  std::size_t position;
};

struct Setup {
  Names order;  // custom order of "P"
  Names disabled;
  Names restricted;
  const char* exclusive;
};

struct ExplanationCase {
  const char* description;
  Setup setup;
  Names candidates;
  std::vector<Expected> expected;
};

const ExplanationCase kExplanationCases[] = {
    {"kept names carry their final positions",
     {{"B", "A"}, {}, {}, nullptr},
     {"A", "C", "B"},
     {{"A", CandidateFate::kKept, 1},
      {"C", CandidateFate::kKept, 2},
      {"B", CandidateFate::kKept, 0}}},
    {"disabled and restricted",
     {{}, {"A", "B"}, {"B", "C"}, nullptr},
     {"A", "B", "C", "D"},
     {{"A", CandidateFate::kDisabled, kNone},
      {"B", CandidateFate::kDisabled, kNone},
      {"C", CandidateFate::kRestricted, kNone},
      {"D", CandidateFate::kKept, 0}}},
    {"displaced by the exclusive one, repeated names",
     {{}, {"Q"}, {}, "R"},
     {"P", "R", "Q", "R"},
     {{"P", CandidateFate::kDisplacedByExclusive, kNone},
      {"R", CandidateFate::kKept, 0},
      {"Q", CandidateFate::kDisabled, kNone},
      {"R", CandidateFate::kDisplacedByExclusive, kNone}}},
    {"repeated kept names",
     {{"B"}, {}, {}, nullptr},
     {"A", "B", "A", "B"},
     {{"A", CandidateFate::kKept, 2},
      {"B", CandidateFate::kKept, 0},
      {"A", CandidateFate::kKept, 3},
      {"B", CandidateFate::kKept, 1}}},
    {"everything removed, nothing added without settings",
     {{}, {"A"}, {}, nullptr},
     {"A", "A"},
     {{"A", CandidateFate::kDisabled, kNone}, {"A", CandidateFate::kDisabled, kNone}}},
};

void Configure(PolicyDefault& policy, const Setup& setup) {
  if (!setup.order.empty()) policy.SetImplementationListOrder("P", setup.order);
  for (const std::string& name : setup.disabled) policy.SetImplementationDisabled("P", name, true);
  for (const std::string& name : setup.restricted) {
    policy.SetImplementationRestricted("P", name, true);
  }
  if (setup.exclusive != nullptr) policy.SetExclusiveImplementation("P", setup.exclusive, true);
}

void ExpectAccounts(const Proc::SelectionExplanation& explanation,
                    const std::vector<Expected>& expected) {
  ASSERT_EQ(explanation.m_accounts.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const CandidateAccount& account = explanation.m_accounts[i];
    EXPECT_EQ(account.m_name, expected[i].name);
    EXPECT_EQ(account.m_fate, expected[i].fate) << DescribeFate(account.m_fate);
    EXPECT_EQ(account.m_position, expected[i].position);
    if (account.m_position != kNone) {
      ASSERT_LT(account.m_position, explanation.m_trialOrder.size());
      EXPECT_EQ(explanation.m_trialOrder[account.m_position], account.m_name);
    }
  }
}

// The list the real operations leave.
Names RunPipeline(const Proc::IPolicy& policy, const std::string& codec, Names list,
                  const Core::Property* settings) {
  policy.SortImplementationList(codec, list);
  policy.FilterDisabledImplementations(codec, list);
  if (settings != nullptr) policy.FilterImplementationsByEncoderSettings(codec, list, *settings);
  return list;
}

TEST(SelectionExplanation, Cases) {
  for (const ExplanationCase& test : kExplanationCases) {
    SCOPED_TRACE(test.description);
    boost::intrusive_ptr<PolicyDefault> policy(new PolicyDefault);
    Configure(*policy, test.setup);
    const std::string before = SerializedBytes(*policy);
    const auto explanation = ExplainSelection(*policy, "P", test.candidates);
    EXPECT_EQ(explanation.m_trialOrder, RunPipeline(*policy, "P", test.candidates, nullptr));
    ExpectAccounts(explanation, test.expected);
    EXPECT_EQ(SerializedBytes(*policy), before);
  }
}

Core::Property MultiPass() {
  Core::Property settings;
  settings.SetChild(IFormatCodec::TAG_MULTIPASS_ENCODING).SetString("two_pass");
  return settings;
}

TEST(SelectionExplanation, EncoderSettings) {
  const auto policy = PolicyDefault::CreateEncoderPolicy();
  const std::string& h264 = V::CODEC_ID_H264;
  const Core::Property settings = MultiPass();

  {
    SCOPED_TRACE("multi-pass removals, one copy per name");
    const Names candidates = {V::ENCODER_NVENC_H264_IMPL, V::ENCODER_IM_SW_H264_IMPL,
                              V::ENCODER_NVENC_H264_IMPL};
    const auto explanation = ExplainSelection(*policy, h264, candidates, &settings);
    EXPECT_EQ(explanation.m_trialOrder, RunPipeline(*policy, h264, candidates, &settings));
    ExpectAccounts(explanation,
                   {{V::ENCODER_NVENC_H264_IMPL, CandidateFate::kKept, 0},
                    {V::ENCODER_IM_SW_H264_IMPL, CandidateFate::kKept, 1},
                    {V::ENCODER_NVENC_H264_IMPL, CandidateFate::kCannotServeMultiPass, kNone}});
    EXPECT_EQ(explanation.m_accounts[2].m_stage,
              SelectionStage::kFilterImplementationsByEncoderSettings);
  }
  {
    SCOPED_TRACE("a disabled FFmpeg encoder comes back as the fallback");
    policy->SetImplementationDisabled(h264, IFormatCodec::ENCODER_FFMPEG_IMPL, true);
    const Names candidates = {IFormatCodec::ENCODER_FFMPEG_IMPL, V::ENCODER_CUDA_H264_IMPL};
    const auto explanation = ExplainSelection(*policy, h264, candidates, &settings);
    EXPECT_EQ(explanation.m_trialOrder, RunPipeline(*policy, h264, candidates, &settings));
    ExpectAccounts(explanation,
                   {{IFormatCodec::ENCODER_FFMPEG_IMPL, CandidateFate::kDisabled, kNone},
                    {V::ENCODER_CUDA_H264_IMPL, CandidateFate::kCannotServeMultiPass, kNone},
                    {IFormatCodec::ENCODER_FFMPEG_IMPL, CandidateFate::kAddedAsFallback, 0}});
    EXPECT_EQ(explanation.m_accounts[0].m_stage, SelectionStage::kFilterDisabledImplementations);
  }
  {
    SCOPED_TRACE("an empty list gets the fallback");
    const auto explanation = ExplainSelection(*policy, h264, {}, &settings);
    ExpectAccounts(explanation,
                   {{IFormatCodec::ENCODER_FFMPEG_IMPL, CandidateFate::kAddedAsFallback, 0}});
  }
}

// An override of the order changes the explanation as it changes the sort.
class ReversedOrderPolicy : public PolicyDefault {
 public:
  std::vector<std::string> GetImplementationListOrder(const std::string& codecId) const override {
    std::vector<std::string> order = PolicyDefault::GetImplementationListOrder(codecId);
    std::reverse(order.begin(), order.end());
    return order;
  }
};

TEST(SelectionExplanation, AgreesWithAnOverriddenOrder) {
  boost::intrusive_ptr<ReversedOrderPolicy> policy(new ReversedOrderPolicy);
  Configure(*policy, {{"A", "B", "C"}, {"B"}, {}, nullptr});
  const Names candidates = {"A", "B", "C", "D"};
  const auto explanation = ExplainSelection(*policy, "P", candidates);
  EXPECT_EQ(explanation.m_trialOrder, (Names{"C", "A", "D"}));
  EXPECT_EQ(explanation.m_trialOrder, RunPipeline(*policy, "P", candidates, nullptr));
  ExpectAccounts(explanation, {{"A", CandidateFate::kKept, 1},
                               {"B", CandidateFate::kDisabled, kNone},
                               {"C", CandidateFate::kKept, 0},
                               {"D", CandidateFate::kKept, 2}});
}

// The sort through the virtual operation, as a derived class makes it: the
// explanation then takes the policy's own path instead of the keyed sort of
// the base class.
class PassThroughPolicy : public PolicyDefault {
 public:
  void SortImplementationList(const std::string& codecId,
                              std::vector<std::string>& list) const override {
    PolicyDefault::SortImplementationList(codecId, list);
  }
};

// A long list, many names of it repeated, listed, unlisted, disabled,
// restricted and displaced, gets the same accounts from the base class's
// keyed sort as from the sort that the comparator runs.
const Setup kLongListSetups[] = {
    {{"N5", "N17", "N3", "N200", "N5", "absent"}, {"N17", "N40"}, {"N3", "N41"}, nullptr},
    {{"N9", "N8"}, {"N8"}, {}, "N9"},
    {{}, {}, {}, nullptr},
};

TEST(SelectionExplanation, TheBaseClassesKeyedSortGivesTheSameAccounts) {
  Names candidates;
  for (std::size_t i = 0; i < 600; ++i) {
    candidates.push_back("N" + std::to_string((i * 37) % 211));
  }
  for (const auto& setup : kLongListSetups) {
    boost::intrusive_ptr<PolicyDefault> base(new PolicyDefault);
    boost::intrusive_ptr<PassThroughPolicy> derived(new PassThroughPolicy);
    Configure(*base, setup);
    Configure(*derived, setup);
    const auto keyed = ExplainSelection(*base, "P", candidates);
    const auto sorted = ExplainSelection(*derived, "P", candidates);
    EXPECT_EQ(keyed.m_trialOrder, RunPipeline(*base, "P", candidates, nullptr));
    EXPECT_EQ(keyed.m_trialOrder, sorted.m_trialOrder);
    ASSERT_EQ(keyed.m_accounts.size(), sorted.m_accounts.size());
    for (std::size_t i = 0; i < keyed.m_accounts.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(keyed.m_accounts[i].m_name, sorted.m_accounts[i].m_name);
      EXPECT_EQ(keyed.m_accounts[i].m_fate, sorted.m_accounts[i].m_fate);
      EXPECT_EQ(keyed.m_accounts[i].m_stage, sorted.m_accounts[i].m_stage);
      EXPECT_EQ(keyed.m_accounts[i].m_position, sorted.m_accounts[i].m_position);
    }
  }
}

// Hosts print these phrases and match them in their logs; the keys are what
// machine-readable reports carry, so both are pinned.
TEST(SelectionExplanation, EveryFateHasADescriptionAndAKey) {
  const struct {
    CandidateFate fate;
    const char* phrase;
    const char* key;
  } kTestCases[] = {
      {CandidateFate::kKept, "kept", "kept"},
      {CandidateFate::kDisabled, "disabled", "disabled"},
      {CandidateFate::kRestricted, "restricted", "restricted"},
      {CandidateFate::kDisplacedByExclusive, "displaced by the exclusive implementation",
       "displaced_by_exclusive"},
      {CandidateFate::kCannotServeMultiPass, "cannot serve a multi-pass request",
       "cannot_serve_multipass"},
      {CandidateFate::kAddedAsFallback, "added as the fallback encoder", "added_as_fallback"},
      {static_cast<CandidateFate>(200), "unknown", "unknown"},
  };
  for (const auto& [fate, phrase, key] : kTestCases) {
    EXPECT_STREQ(DescribeFate(fate), phrase);
    EXPECT_STREQ(FateKey(fate), key);
  }
}

TEST(SelectionExplanation, EveryStageHasAKey) {
  const struct {
    SelectionStage stage;
    const char* key;
  } kTestCases[] = {
      {SelectionStage::kSortImplementationList, "sort"},
      {SelectionStage::kFilterDisabledImplementations, "filter_disabled"},
      {SelectionStage::kFilterImplementationsByEncoderSettings, "filter_encoder_settings"},
      {static_cast<SelectionStage>(200), "unknown"},
  };
  for (const auto& [stage, key] : kTestCases) {
    EXPECT_STREQ(StageKey(stage), key);
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

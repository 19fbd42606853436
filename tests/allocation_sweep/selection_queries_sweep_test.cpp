// Allocation failures in the selection queries. A failure leaves the policy
// unchanged and nothing allocated; what it leaves of the caller's list is
// checked per query.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <proc/SelectionExplanation.h>

#include "AllocationSweep.h"
#include "QuerySweep.h"
#include "SweepFixture.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::PolicyDefault;
using ListQuery = std::function<void(const PolicyDefault&, Names&)>;

// Sweeps `query` over a copy of `list` on a configured policy. A completed
// call leaves what it leaves unarmed; a failed one leaves one of `onFailure`.
std::size_t SweepListQuery(const std::string& operation, const std::string& variant,
                           std::size_t entries, const Names& list, const ListQuery& query,
                           const std::vector<Names>& onFailure) {
  const auto reference = ConfiguredPolicy(entries);
  const std::string before = Describe(*reference);
  Names expected = list;
  query(*reference, expected);
  const std::string label =
      operation + " (" + variant + ", " + std::to_string(entries) + " entries)";
  return SweepAllocationFailures(operation, variant, [&](std::size_t failingIndex) {
    const auto policy = ConfiguredPolicy(entries);
    Names candidates = list;
    const bool failed = FailsWithBadAlloc(failingIndex, [&] { query(*policy, candidates); });
    EXPECT_EQ(Describe(*policy), before) << label;
    if (!failed) {
      EXPECT_EQ(candidates, expected) << label;
    } else {
      EXPECT_NE(std::find(onFailure.begin(), onFailure.end(), candidates), onFailure.end())
          << label << " with allocation " << failingIndex << " failing left " << Joined(candidates);
    }
    return failed;
  });
}

TEST(SelectionQueriesSweep, SortImplementationList) {
  // Sorting moves strings and allocates nothing; every failure point lies in
  // fetching the order or copying the list, before the list is touched.
  const Names list = {NameKey('z'), NameKey('d'), NameKey('y'), NameKey('b'), NameKey('z'), ""};
  const std::string configured = CodecKey('b');
  const std::string unknown = CodecKey('a');
  const ListQuery sort = [&](const PolicyDefault& p, Names& l) {
    p.SortImplementationList(configured, l);
  };
  const ListQuery sortUnordered = [&](const PolicyDefault& p, Names& l) {
    p.SortImplementationList(unknown, l);
  };
  for (const std::size_t entries : kEntryCounts) {
    SweepListQuery("SortImplementationList", "custom order", entries, list, sort, {list});
    SweepListQuery("SortImplementationList", "no order", entries, list, sortUnordered, {list});
  }
}

TEST(SelectionQueriesSweep, FilterDisabledImplementationsAllocatesNothing) {
  const Names list = {NameKey('b'), NameKey('z'), NameKey('p'), NameKey('d'), ""};
  for (const std::size_t entries : kEntryCounts) {
    for (const char letter : {'b', 'a'}) {
      const std::string codecId = CodecKey(letter);
      EXPECT_EQ(
          SweepListQuery("FilterDisabledImplementations",
                         letter == 'b' ? "configured codec id" : "unknown codec id", entries, list,
                         [&](const PolicyDefault& p, Names& l) {
                           p.FilterDisabledImplementations(codecId, l);
                         },
                         {}),
          0u);
    }
  }
}

TEST(SelectionQueriesSweep, FilterImplementationsByEncoderSettings) {
  // A pass mode too long for the small-string buffer, so that reading it
  // allocates; an empty list, so that appending the FFmpeg encoder does.
  Core::Property settings;
  settings.SetChild(IFormatCodec::TAG_MULTIPASS_ENCODING)
      .SetString("two_pass_with_a_mode_name_of_some_length");
  const ListQuery filter = [&settings](const PolicyDefault& p, Names& l) {
    p.FilterImplementationsByEncoderSettings(IFormatCodecVideo::CODEC_ID_H264, l, settings);
  };
  const Names emptied = {IFormatCodecVideo::ENCODER_NVENC_H264_IMPL,
                         IFormatCodecVideo::ENCODER_CUDA_H264_IMPL};
  const Names thinned = {IFormatCodecVideo::ENCODER_IM_HW_H264_IMPL, NameKey('b')};
  for (const std::size_t entries : kEntryCounts) {
    // Removals made before a failure stay made.
    SweepListQuery("FilterImplementationsByEncoderSettings", "empty list", entries, {}, filter,
                   {{}});
    SweepListQuery("FilterImplementationsByEncoderSettings", "list emptied", entries, emptied,
                   filter, {emptied, {}});
    SweepListQuery("FilterImplementationsByEncoderSettings", "list thinned", entries, thinned,
                   filter, {thinned, {NameKey('b')}});
  }
}

TEST(SelectionQueriesSweep, SingleNameQueries) {
  const std::string codecId = CodecKey('b');
  for (const std::size_t entries : kEntryCounts) {
    // Held by both sets, by the restricted set alone, by neither.
    for (const char letter : {'b', 'p', 'z'}) {
      const std::string name = NameKey(letter);
      const std::string variant = "name " + std::string(1, letter) + Beside(entries);
      SweepQuery("IsImplementationDisabled", variant, entries,
                 [&](const PolicyDefault& p) { return p.IsImplementationDisabled(codecId, name); });
      SweepQuery("IsImplementationRestricted", variant, entries, [&](const PolicyDefault& p) {
        return p.IsImplementationRestricted(codecId, name);
      });
    }
  }
}

// An explanation that compares with ==, built by moving one in (which
// allocates nothing).
struct ComparableExplanation {
  Proc::SelectionExplanation explanation;

  bool operator==(const ComparableExplanation& other) const {
    const auto same = [](const Proc::CandidateAccount& a, const Proc::CandidateAccount& b) {
      return a.m_name == b.m_name && a.m_fate == b.m_fate && a.m_stage == b.m_stage &&
             a.m_position == b.m_position;
    };
    const auto& accounts = explanation.m_accounts;
    const auto& otherAccounts = other.explanation.m_accounts;
    return explanation.m_trialOrder == other.explanation.m_trialOrder &&
           std::equal(accounts.begin(), accounts.end(), otherAccounts.begin(), otherAccounts.end(),
                      same);
  }
};

// ExplainSelection runs the pipeline on a copy of the candidates and builds
// an account per name: a failure anywhere leaves the policy as it was and
// nothing allocated.
TEST(SelectionQueriesSweep, ExplainSelection) {
  // Disabled, restricted, the exclusive one, unknown, repeated and empty
  // names for a configured codec id; for a multi-pass request, encoders that
  // all go, so that the fallback is added.
  const std::string codecId = CodecKey('b');
  const Names candidates = {NameKey('z'), NameKey('b'), NameKey('p'),
                            NameKey('d'), NameKey('z'), ""};
  const Names encoders = {IFormatCodecVideo::ENCODER_NVENC_H264_IMPL,
                          IFormatCodecVideo::ENCODER_CUDA_H264_IMPL};
  Core::Property settings;
  settings.SetChild(IFormatCodec::TAG_MULTIPASS_ENCODING)
      .SetString("two_pass_with_a_mode_name_of_some_length");
  ASSERT_EQ(Proc::ExplainSelection(*ConfiguredPolicy(0), IFormatCodecVideo::CODEC_ID_H264, encoders,
                                   &settings)
                .m_trialOrder,
            Names{IFormatCodec::ENCODER_FFMPEG_IMPL});
  for (const std::size_t entries : kEntryCounts) {
    SweepQuery("ExplainSelection", "configured codec id" + Beside(entries), entries,
               [&](const PolicyDefault& p) {
                 return ComparableExplanation{Proc::ExplainSelection(p, codecId, candidates)};
               });
    SweepQuery("ExplainSelection", "multi-pass fallback" + Beside(entries), entries,
               [&](const PolicyDefault& p) {
                 return ComparableExplanation{Proc::ExplainSelection(
                     p, IFormatCodecVideo::CODEC_ID_H264, encoders, &settings)};
               });
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

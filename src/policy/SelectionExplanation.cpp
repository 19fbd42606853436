#include <proc/SelectionExplanation.h>

#include <algorithm>

#include "TableLookup.h"

namespace Zeltra {
namespace Proc {
namespace {

using Names = std::vector<std::string>;

// Number of elements equal to `name` among the first `end` of `names`.
std::size_t CountBefore(const Names& names, std::size_t end, const std::string& name) {
  const auto last = names.begin() + static_cast<Names::difference_type>(end);
  return static_cast<std::size_t>(std::count(names.begin(), last, name));
}

std::size_t CountOf(const Names& names, const std::string& name) {
  return CountBefore(names, names.size(), name);
}

// Index of the `nth` (0-based) element of `names` equal to `name`.
std::size_t NthPosition(const Names& names, const std::string& name, std::size_t nth) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name && nth-- == 0) {
      return i;
    }
  }
  return CandidateAccount::kNoPosition;
}

}  // namespace

// The one place outside the policy's own operations that reads its tables.
class SelectionExplainer {
 public:
  // Why FilterDisabledImplementations removed `name` for `codecId`, by the
  // order of its passes.
  static CandidateFate FilterReason(const PolicyDefault& policy, const std::string& codecId,
                                    const std::string& name) noexcept {
    if (IsMember(policy.m_disabled, codecId, name)) {
      return CandidateFate::kDisabled;
    }
    if (IsMember(policy.m_restricted, codecId, name)) {
      return CandidateFate::kRestricted;
    }
    return CandidateFate::kDisplacedByExclusive;
  }
};

SelectionExplanation ExplainSelection(const PolicyDefault& policy, const std::string& codecId,
                                      const std::vector<std::string>& candidates,
                                      const Core::Property* encoderSettings) {
  const IPolicy& pipeline = policy;
  Names filtered = candidates;
  pipeline.SortImplementationList(codecId, filtered);
  pipeline.FilterDisabledImplementations(codecId, filtered);
  Names trialOrder = filtered;
  if (encoderSettings != nullptr) {
    pipeline.FilterImplementationsByEncoderSettings(codecId, trialOrder, *encoderSettings);
  }

  // How many copies of `name` from the candidates reach the trial order.
  const auto keptCopies = [&](const std::string& name) {
    return std::min(
        {CountOf(candidates, name), CountOf(filtered, name), CountOf(trialOrder, name)});
  };

  SelectionExplanation explanation;
  explanation.m_accounts.reserve(candidates.size() + 1);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string& name = candidates[i];
    // This is copy number `copy` of the name in the host's order. The first
    // copies are the kept ones, then come those the disabled filter removed,
    // then those the encoder-settings filter removed.
    const std::size_t copy = CountBefore(candidates, i, name);
    const std::size_t total = CountOf(candidates, name);
    const std::size_t afterFilter = std::min(total, CountOf(filtered, name));
    const std::size_t kept = keptCopies(name);
    const std::size_t removedByFilter = total - afterFilter;

    CandidateAccount account;
    account.m_name = name;
    if (copy < kept) {
      account.m_fate = CandidateFate::kKept;
      account.m_stage = SelectionStage::kSortImplementationList;
      account.m_position = NthPosition(trialOrder, name, copy);
    } else if (copy < kept + removedByFilter) {
      account.m_fate = SelectionExplainer::FilterReason(policy, codecId, name);
      account.m_stage = SelectionStage::kFilterDisabledImplementations;
    } else {
      account.m_fate = CandidateFate::kCannotServeMultiPass;
      account.m_stage = SelectionStage::kFilterImplementationsByEncoderSettings;
    }
    explanation.m_accounts.push_back(std::move(account));
  }

  // Names the pipeline added: occurrences beyond the kept candidates.
  for (std::size_t i = 0; i < trialOrder.size(); ++i) {
    const std::string& name = trialOrder[i];
    const std::size_t occurrence = CountBefore(trialOrder, i, name);
    if (occurrence >= keptCopies(name)) {
      CandidateAccount account;
      account.m_name = name;
      account.m_fate = CandidateFate::kAddedAsFallback;
      account.m_stage = SelectionStage::kFilterImplementationsByEncoderSettings;
      account.m_position = i;
      explanation.m_accounts.push_back(std::move(account));
    }
  }
  explanation.m_trialOrder = std::move(trialOrder);
  return explanation;
}

namespace {

// How a fate reads: a phrase for people and a key for reports.
struct FateNames {
  const char* m_phrase;
  const char* m_key;
};

constexpr FateNames NamesOf(CandidateFate fate) noexcept {
  switch (fate) {
    case CandidateFate::kKept:
      return {"kept", "kept"};
    case CandidateFate::kDisabled:
      return {"disabled", "disabled"};
    case CandidateFate::kRestricted:
      return {"restricted", "restricted"};
    case CandidateFate::kDisplacedByExclusive:
      return {"displaced by the exclusive implementation", "displaced_by_exclusive"};
    case CandidateFate::kCannotServeMultiPass:
      return {"cannot serve a multi-pass request", "cannot_serve_multipass"};
    case CandidateFate::kAddedAsFallback:
      return {"added as the fallback encoder", "added_as_fallback"};
  }
  return {"unknown", "unknown"};
}

}  // namespace

const char* DescribeFate(CandidateFate fate) noexcept { return NamesOf(fate).m_phrase; }

const char* FateKey(CandidateFate fate) noexcept { return NamesOf(fate).m_key; }

const char* StageKey(SelectionStage stage) noexcept {
  switch (stage) {
    case SelectionStage::kSortImplementationList:
      return "sort";
    case SelectionStage::kFilterDisabledImplementations:
      return "filter_disabled";
    case SelectionStage::kFilterImplementationsByEncoderSettings:
      return "filter_encoder_settings";
  }
  return "unknown";
}

}  // namespace Proc
}  // namespace Zeltra

#include <proc/SelectionExplanation.h>

#include <algorithm>
#include <typeinfo>

#include "ImplementationComparator.h"
#include "NameNumbers.h"
#include "TableLookup.h"

namespace Zeltra {
namespace Proc {
namespace {

using Names = std::vector<std::string>;

// How many elements of `numbers` have each number below `size`.
std::vector<std::size_t> Counts(const std::vector<std::size_t>& numbers, std::size_t size) {
  std::vector<std::size_t> counts(size, 0);
  for (const std::size_t number : numbers) {
    if (number != NameNumbers::kUnknown) {
      ++counts[number];
    }
  }
  return counts;
}

// The positions in the list whose numbers are `numbers`, grouped by number
// and in order within each group: those of number k are
// positions[starts[k]] to positions[starts[k + 1] - 1].
struct PositionsByNumber {
  PositionsByNumber(const std::vector<std::size_t>& numbers, const std::vector<std::size_t>& counts)
      : m_starts(counts.size() + 1, 0), m_positions(numbers.size()) {
    for (std::size_t k = 0; k < counts.size(); ++k) {
      m_starts[k + 1] = m_starts[k] + counts[k];
    }
    std::vector<std::size_t> next(m_starts.begin(), m_starts.end() - 1);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      m_positions[next[numbers[i]]++] = i;
    }
  }

  // The position of the `nth` (0-based) element of number `number`.
  std::size_t Nth(std::size_t number, std::size_t nth) const noexcept {
    return m_starts[number] + nth < m_starts[number + 1] ? m_positions[m_starts[number] + nth]
                                                         : CandidateAccount::kNoPosition;
  }

  std::vector<std::size_t> m_starts;
  std::vector<std::size_t> m_positions;
};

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
  if (typeid(policy) == typeid(PolicyDefault)) {
    // The base class's own sort, whose result is the one list that its rule
    // allows, with each name's place found once instead of on every
    // comparison.
    SortByComparatorKeys(filtered, policy.GetImplementationListOrder(codecId));
  } else {
    pipeline.SortImplementationList(codecId, filtered);
  }
  pipeline.FilterDisabledImplementations(codecId, filtered);
  Names trialOrder = filtered;
  if (encoderSettings != nullptr) {
    pipeline.FilterImplementationsByEncoderSettings(codecId, trialOrder, *encoderSettings);
  }

  // Every name of the candidates and of the trial order has a number; the
  // trial order holds no name that is in neither. The filtered list's other
  // names count for nothing below.
  const NameNumbers numbers(candidates, trialOrder);
  const std::vector<std::size_t> candidateNumbers = numbers.Of(candidates);
  const std::vector<std::size_t> trialNumbers = numbers.Of(trialOrder);
  const std::vector<std::size_t> inCandidates = Counts(candidateNumbers, numbers.Size());
  const std::vector<std::size_t> inFiltered = Counts(numbers.Of(filtered), numbers.Size());
  const std::vector<std::size_t> inTrialOrder = Counts(trialNumbers, numbers.Size());
  const PositionsByNumber trialPositions(trialNumbers, inTrialOrder);

  // How many copies of name `number` from the candidates reach the trial order.
  const auto keptCopies = [&](std::size_t number) {
    return std::min({inCandidates[number], inFiltered[number], inTrialOrder[number]});
  };

  SelectionExplanation explanation;
  explanation.m_accounts.reserve(candidates.size() + 1);
  std::vector<std::size_t> seen(numbers.Size(), 0);  // copies met so far, by number
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string& name = candidates[i];
    const std::size_t number = candidateNumbers[i];
    // This is copy number `copy` of the name in the host's order. The first
    // copies are the kept ones, then come those the disabled filter removed,
    // then those the encoder-settings filter removed.
    const std::size_t copy = seen[number]++;
    const std::size_t total = inCandidates[number];
    const std::size_t afterFilter = std::min(total, inFiltered[number]);
    const std::size_t kept = keptCopies(number);
    const std::size_t removedByFilter = total - afterFilter;

    CandidateAccount account;
    account.m_name = name;
    if (copy < kept) {
      account.m_fate = CandidateFate::kKept;
      account.m_stage = SelectionStage::kSortImplementationList;
      account.m_position = trialPositions.Nth(number, copy);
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
  std::fill(seen.begin(), seen.end(), 0);
  for (std::size_t i = 0; i < trialOrder.size(); ++i) {
    const std::size_t number = trialNumbers[i];
    const std::size_t occurrence = seen[number]++;
    if (occurrence >= keptCopies(number)) {
      CandidateAccount account;
      account.m_name = trialOrder[i];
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

/// \file
/// ExplainSelection: why each candidate was kept, dropped or added.
///
/// A host that opens a stream on an unexpected implementation wants to know
/// which candidate was dropped and why. ExplainSelection runs the usual
/// pipeline on a copy of the candidates (SortImplementationList, then
/// FilterDisabledImplementations, then, when encoder settings are given,
/// FilterImplementationsByEncoderSettings), through the policy's virtual
/// operations, and accounts for every name:
///
/// ```
///   const Zeltra::Proc::SelectionExplanation why =
///       Zeltra::Proc::ExplainSelection(*policy, codecId, candidates);
///   for (const Zeltra::Proc::CandidateAccount& account : why.m_accounts) {
///     if (account.m_fate != Zeltra::Proc::CandidateFate::kKept) {
///       std::cout << account.m_name << ": " << DescribeFate(account.m_fate) << "\n";
///     }
///   }
///   // why.m_trialOrder is the list the pipeline leaves.
/// ```
///
/// m_trialOrder is, by construction, exactly what running those operations
/// on the candidates yields, also for a class derived from PolicyDefault that
/// overrides them. For a PolicyDefault itself (not a derived class), the sort
/// is not called: its ordering rule allows one result only, which is found
/// with each name's place looked up once, in O(n log n) where the rule's
/// comparator searches the lists on every comparison. The reasons for removals come from the
/// policy's disabled, restricted and exclusive tables, read as the base class's filter reads them.
///
/// Nothing in the policy changes. The function throws nothing of its own;
/// std::bad_alloc and the exceptions of the policy's operations pass through.
#ifndef ZELTRA_PROC_SELECTIONEXPLANATION_H
#define ZELTRA_PROC_SELECTIONEXPLANATION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <core/Property.h>
#include <proc/Export.h>
#include <proc/PolicyDefault.h>

namespace Zeltra {
namespace Proc {

/// What became of a name.
enum class CandidateFate : std::uint8_t {
  kKept,                  ///< in the trial order, at m_position
  kDisabled,              ///< in the codec id's disabled set
  kRestricted,            ///< in the codec id's restricted set (and not disabled)
  kDisplacedByExclusive,  ///< the exclusive implementation survived and took its place
  kCannotServeMultiPass,  ///< an H.264 encoder taken out for a multi-pass request
  kAddedAsFallback,       ///< the FFmpeg encoder given to a list left empty
};

/// The operation that decided a name's fate.
enum class SelectionStage : std::uint8_t {
  kSortImplementationList,                  ///< kept names: their place in the order
  kFilterDisabledImplementations,           ///< disabled, restricted, displaced
  kFilterImplementationsByEncoderSettings,  ///< multi-pass removals, the fallback
};

/// The account of one name: one per candidate, and one per name the pipeline
/// added.
struct CandidateAccount {
  /// m_position of a name that is not in the trial order.
  static constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

  /// The implementation name.
  std::string m_name;
  /// What became of it.
  CandidateFate m_fate = CandidateFate::kKept;
  /// The operation that decided its fate.
  SelectionStage m_stage = SelectionStage::kSortImplementationList;
  std::size_t m_position = kNoPosition;  ///< index in the trial order
};

/// What ExplainSelection found: the trial order and an account of every name.
struct SelectionExplanation {
  /// The names to try, first name first.
  std::vector<std::string> m_trialOrder;
  /// One account per candidate, in the host's order, then the added names.
  /// Copies of one name cannot be told apart: the first copies in the host's
  /// order take the name's places in the trial order, the remaining copies
  /// carry the reasons of the operations that removed them, earliest first.
  std::vector<CandidateAccount> m_accounts;
};

/// Runs the pipeline for `codecId` on a copy of `candidates` and accounts for
/// every name. Without `encoderSettings` the encoder-settings filter does not
/// run. O(n log n) in the number of candidates beyond the operations
/// themselves.
///@{
ZELTRA_POLICY_API SelectionExplanation ExplainSelection(const PolicyDefault& policy,
                                                        const std::string& codecId,
                                                        const std::vector<std::string>& candidates,
                                                        const Core::Property* encoderSettings);

inline SelectionExplanation ExplainSelection(const PolicyDefault& policy,
                                             const std::string& codecId,
                                             const std::vector<std::string>& candidates) {
  return ExplainSelection(policy, codecId, candidates, nullptr);
}
///@}

/// A short English phrase for `fate`, such as "disabled".
ZELTRA_POLICY_API const char* DescribeFate(CandidateFate fate) noexcept;

/// A stable identifier of `fate` for machine-readable output: "kept",
/// "disabled", "restricted", "displaced_by_exclusive",
/// "cannot_serve_multipass" or "added_as_fallback"; "unknown" for a value
/// outside the enumeration.
ZELTRA_POLICY_API const char* FateKey(CandidateFate fate) noexcept;

/// A stable identifier of `stage` for machine-readable output: "sort",
/// "filter_disabled" or "filter_encoder_settings"; "unknown" for a value
/// outside the enumeration.
ZELTRA_POLICY_API const char* StageKey(SelectionStage stage) noexcept;

}  // namespace Proc
}  // namespace Zeltra

#endif  // ZELTRA_PROC_SELECTIONEXPLANATION_H

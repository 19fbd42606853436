// Explain: in which order a host will try its candidates, and why each one
// was kept, dropped or added, for a decoder or encoder policy with settings.
//
//   ExplainRequest request;
//   request.m_kind = PolicyKind::kEncoder;
//   request.m_codecId = "h264";
//   request.m_candidates = {"encoder.nvenc.h264", "encoder.ffmpeg"};
//   request.m_multipass = true;
//   const Explanation result = Explain(request);
//   // result.m_selection.m_trialOrder: encoder.ffmpeg
//
// The policy comes from the kind's factory, with its default orders; the
// settings file, when given, is merged into it with Deserialize, as a host
// restores its settings; the extra disabled names and the exclusive one are
// set on top. The selection is Zeltra::Proc::ExplainSelection on that policy,
// with encoder settings for an encoder policy (one pass, or multi-pass).
#ifndef ZELTRA_TOOLS_POLICY_EXPLAIN_H
#define ZELTRA_TOOLS_POLICY_EXPLAIN_H

#include <optional>
#include <string>
#include <vector>

#include <proc/SelectionExplanation.h>

namespace Zeltra {
namespace PolicyTool {

enum class PolicyKind { kDecoder, kEncoder };

struct ExplainRequest {
  PolicyKind m_kind = PolicyKind::kDecoder;
  std::string m_codecId;
  std::vector<std::string> m_candidates;
  // A settings file to merge into the policy first.
  std::optional<std::string> m_settingsPath;
  // Names to disable for the codec id, beyond the settings file's.
  std::vector<std::string> m_disabled;
  // The implementation to use exclusively for the codec id.
  std::optional<std::string> m_exclusive;
  // The encoder settings ask for multi-pass encoding (encoders only).
  bool m_multipass = false;
};

struct Explanation {
  // The order the policy gives the codec id (custom or default).
  std::vector<std::string> m_policyOrder;
  Proc::SelectionExplanation m_selection;
};

// Runs the request. Throws Failure when the settings file cannot be read
// and UsageError when multi-pass is asked of a decoder policy.
Explanation Explain(const ExplainRequest& request);

}  // namespace PolicyTool
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_POLICY_EXPLAIN_H

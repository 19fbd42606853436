#include "ExplainPrinter.h"

#include <string>

#include <nlohmann/json.hpp>

#include "DisplayName.h"
#include "ToolErrors.h"

namespace Zeltra {
namespace PolicyTool {

using namespace Tools;
namespace {

using Json = nlohmann::ordered_json;
using Proc::CandidateAccount;
using Proc::CandidateFate;
using Proc::SelectionStage;

const char* KindName(PolicyKind kind) {
  return kind == PolicyKind::kEncoder ? "encoder" : "decoder";
}

// 1st, 2nd, 3rd, 4th, ..., 11th, 12th, 13th, ..., 21st.
std::string Ordinal(std::size_t number) {
  const std::size_t lastTwo = number % 100;
  const std::size_t last = number % 10;
  const char* suffix = "th";
  if (lastTwo < 11 || lastTwo > 13) {
    suffix = last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
  }
  return std::to_string(number) + suffix;
}

}  // namespace

void PrintExplanation(std::ostream& out, const ExplainRequest& request,
                      const Explanation& explanation) {
  out << "Policy order for " << DisplayName(request.m_codecId) << ": "
      << DisplayNames(explanation.m_policyOrder, "(none)") << "\n";
  out << "Candidates: " << DisplayNames(request.m_candidates, "(none)") << "\n";
  out << "Trial order: " << DisplayNames(explanation.m_selection.m_trialOrder, "(none)") << "\n";
  for (const CandidateAccount& account : explanation.m_selection.m_accounts) {
    out << "  " << DisplayName(account.m_name) << ": " << Proc::DescribeFate(account.m_fate);
    if (account.m_position != CandidateAccount::kNoPosition) {
      out << ", tried " << Ordinal(account.m_position + 1);
    }
    out << "\n";
  }
}

void PrintExplanationJson(std::ostream& out, const ExplainRequest& request,
                          const Explanation& explanation) {
  Json accounts = Json::array();
  for (const CandidateAccount& account : explanation.m_selection.m_accounts) {
    accounts.push_back({{"name", account.m_name},
                        {"fate", Proc::FateKey(account.m_fate)},
                        {"phrase", Proc::DescribeFate(account.m_fate)},
                        {"stage", Proc::StageKey(account.m_stage)},
                        {"position", account.m_position == CandidateAccount::kNoPosition
                                         ? Json(nullptr)
                                         : Json(account.m_position)}});
  }
  const Json document = {{"kind", KindName(request.m_kind)},
                         {"codec", request.m_codecId},
                         {"multipass", request.m_multipass},
                         {"policy_order", explanation.m_policyOrder},
                         {"candidates", request.m_candidates},
                         {"trial_order", explanation.m_selection.m_trialOrder},
                         {"accounts", accounts}};
  try {
    out << document.dump(2) << "\n";
  } catch (const Json::type_error&) {
    throw Failure("explain: a codec id or name is not valid UTF-8, which JSON cannot carry");
  }
}

}  // namespace PolicyTool
}  // namespace Zeltra

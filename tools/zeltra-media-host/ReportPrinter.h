// The reports as text for people and as one JSON document for programs.
//
//   PrintText(std::cout, report);
//   std::cout << ToJson(report).dump(2) << "\n";
//
// Both carry the same facts: the candidates, the trial order, one line or
// object per dropped or added name (from ExplainSelection), every attempt
// with its codec, outcome, FFmpeg's error text and time, which
// implementation served, the frames and, for encode, the passes. JSON
// keys are snake_case; times are milliseconds in keys ending in "_ms".
#ifndef ZELTRA_MEDIA_HOST_REPORTPRINTER_H
#define ZELTRA_MEDIA_HOST_REPORTPRINTER_H

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Candidates.h"
#include "JobLog.h"
#include "PolicySelection.h"

namespace Zeltra {
namespace MediaHost {

using Json = nlohmann::ordered_json;

// What the candidates command shows for one codec id and kind.
struct CandidatesReport {
  CodecKind m_kind = CodecKind::kDecoder;
  std::string m_codecId;
  CandidateSet m_set;
  std::vector<std::string> m_policyOrder;  // the factory's order for the codec id
  Selection m_selection;                   // the factory's policy on the candidates
  // The policy's names for the codec id that no codec of this machine has.
  std::vector<std::string> m_namesWithoutCodec;
};

void PrintText(std::ostream& out, const RunReport& report);
// The part of one job, as PrintText(RunReport) prints it for each.
void PrintText(std::ostream& out, const Job& job);
Json ToJson(const RunReport& report);

void PrintText(std::ostream& out, const CandidatesReport& report);
Json ToJson(const CandidatesReport& report);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_REPORTPRINTER_H

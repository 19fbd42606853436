// The reports as text for people and as one JSON document for programs:
// the text of each job as it ends, the JSON of the whole run at its end.
//
//   PrintText(std::cout, report.m_inputs.back());  // a DecodeReport's last input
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

#include "CommandReports.h"
#include "JobLog.h"

namespace Zeltra {
namespace MediaHost {

using Json = nlohmann::ordered_json;

// The text of one job, as the commands print it for each once it ended.
void PrintText(std::ostream& out, const Job& job);

Json ToJson(const DecodeReport& report);
Json ToJson(const EncodeReport& report);
Json ToJson(const TranscodeReport& report);

void PrintText(std::ostream& out, const CandidatesReport& report);
Json ToJson(const CandidatesReport& report);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_REPORTPRINTER_H

// The reports of the commands, each built by its command from the jobs'
// logs (JobLog.h) and printed by ReportPrinter.h: what candidates shows for
// a codec, and what decode, encode and transcode did, over the part that
// the three share (RunReport).
//
//   DecodeReport report;
//   report.m_inputs.push_back(DecodeInput(*policy, options, request));
//   std::cout << ToJson(report).dump(2) << "\n";
//
// Only the commands and the printers include this header, so that a change
// to a report rebuilds them alone, never the pipeline.
#ifndef ZELTRA_MEDIA_HOST_COMMANDREPORTS_H
#define ZELTRA_MEDIA_HOST_COMMANDREPORTS_H

#include <optional>
#include <string>
#include <vector>

#include "Candidates.h"
#include "CodecKind.h"
#include "JobLog.h"
#include "PolicySelection.h"

namespace Zeltra {
namespace MediaHost {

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

// The part of decode's, encode's and transcode's reports that they share.
struct RunReport {
  PolicyTimings m_policy;
  std::string m_error;  // a failure before any job (the settings file); one line
};

// decode: one job per input, in the order given.
struct DecodeReport {
  RunReport m_run;
  std::vector<Job> m_inputs;

  bool Succeeded() const;
};

// encode: the job of its output, unless the run failed before it.
struct EncodeReport {
  RunReport m_run;
  std::optional<Job> m_output;

  bool Succeeded() const;
};

// transcode: the job of its input's decoding and, once frames were
// decoded, the one of its output's encoding.
struct TranscodeReport {
  RunReport m_run;
  std::optional<Job> m_decode;
  std::optional<Job> m_encode;

  bool Succeeded() const;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_COMMANDREPORTS_H

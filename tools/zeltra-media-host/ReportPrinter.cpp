#include "ReportPrinter.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include <proc/SelectionExplanation.h>

extern "C" {
#include <libavcodec/codec.h>
}

#include "DisplayName.h"

namespace Zeltra {
namespace MediaHost {
namespace {

using Proc::CandidateAccount;
using Proc::CandidateFate;

std::string Join(const std::vector<std::string>& names) {
  if (names.empty()) {
    return "(none)";
  }
  return std::accumulate(
      std::next(names.begin()), names.end(), names.front(),
      [](std::string joined, const std::string& name) { return std::move(joined) + ", " + name; });
}

std::string Milliseconds(double ms) { return Fixed(ms, 3) + " ms"; }

// The text for `outcome` of a decoder or an encoder attempt.
const char* DescribeOutcome(AttemptOutcome outcome, CodecKind kind) noexcept {
  switch (outcome) {
    case AttemptOutcome::kServed:
      return "opened and served";
    case AttemptOutcome::kFailedToOpen:
      return "failed to open";
    case AttemptOutcome::kFailedBeforeFirstOutput:
      return kind == CodecKind::kDecoder ? "failed before the first frame"
                                         : "failed before the first packet";
    case AttemptOutcome::kFailedAfterFirstOutput:
      return "served, then failed";
  }
  return "unknown";
}

// The same as a JSON key word: "served", "failed_to_open", ...
const char* OutcomeKey(AttemptOutcome outcome, CodecKind kind) noexcept {
  switch (outcome) {
    case AttemptOutcome::kServed:
      return "served";
    case AttemptOutcome::kFailedToOpen:
      return "failed_to_open";
    case AttemptOutcome::kFailedBeforeFirstOutput:
      return kind == CodecKind::kDecoder ? "failed_before_first_frame"
                                         : "failed_before_first_packet";
    case AttemptOutcome::kFailedAfterFirstOutput:
      return "served_then_failed";
  }
  return "unknown";
}

// How an isolated attempt's worker ended, after "in a worker ".
std::string DescribeWorkerEnd(const WorkerOutcome& worker) {
  switch (worker.m_end) {
    case WorkerEnd::kExited:
      return "that exited with status " + std::to_string(worker.m_status);
    case WorkerEnd::kSignal:
      return "ended by " + worker.m_signal;
    case WorkerEnd::kWatchdog:
      return "killed by the watchdog after " + Fixed(worker.m_deadlineMs, 0) + " ms";
    case WorkerEnd::kKilled:
      return "killed for a malformed message";
  }
  return {};
}

// The same as JSON: "ended" is "exited" (with "exit_status"), "signal"
// (with "signal"), "watchdog" (with "deadline_ms") or "killed".
Json WorkerJson(const WorkerOutcome& worker) {
  Json json;
  switch (worker.m_end) {
    case WorkerEnd::kExited:
      json["ended"] = "exited";
      json["exit_status"] = worker.m_status;
      break;
    case WorkerEnd::kSignal:
      json["ended"] = "signal";
      json["signal"] = worker.m_signal;
      break;
    case WorkerEnd::kWatchdog:
      json["ended"] = "watchdog";
      json["deadline_ms"] = worker.m_deadlineMs;
      break;
    case WorkerEnd::kKilled:
      json["ended"] = "killed";
      break;
  }
  return json;
}

std::vector<std::string> CodecNames(const std::vector<const AVCodec*>& codecs) {
  std::vector<std::string> names;
  names.reserve(codecs.size());
  for (const AVCodec* codec : codecs) {
    names.emplace_back(codec->name);
  }
  return names;
}

// "decoder.ffmpeg (h264), decoder.cuda.h264 (h264_cuvid)"
std::string DescribeCandidates(const std::vector<Candidate>& candidates) {
  std::vector<std::string> described;
  described.reserve(candidates.size());
  for (const Candidate& candidate : candidates) {
    std::vector<std::string> codecs = CodecNames(candidate.m_codecs);
    described.push_back(candidate.m_name + " (" + Join(codecs) + ")");
  }
  return Join(described);
}

// "decoder.libdav1d.av1 frames 0-11, decoder.libaom.av1 frames 12-59", each
// range with its pass when the input was read for each pass.
std::string DescribeServed(const std::vector<ServedFrames>& served) {
  std::vector<std::string> described;
  described.reserve(served.size());
  for (const ServedFrames& range : served) {
    const std::int64_t last = range.m_first + range.m_frames - 1;
    std::string text = range.m_name + (range.m_frames == 1 ? " frame " : " frames ") +
                       std::to_string(range.m_first);
    if (range.m_frames != 1) {
      text += "-" + std::to_string(last);
    }
    if (range.m_pass > 0) {
      text += " (pass " + std::to_string(range.m_pass) + ")";
    }
    described.push_back(std::move(text));
  }
  return Join(described);
}

// One line per dropped or added name.
void PrintAccounts(std::ostream& out, const std::vector<CandidateAccount>& accounts,
                   const char* indent) {
  for (const CandidateAccount& account : accounts) {
    if (account.m_fate == CandidateFate::kKept) {
      continue;
    }
    const bool added = account.m_fate == CandidateFate::kAddedAsFallback;
    out << indent << (added ? "added " : "dropped ") << account.m_name << ": "
        << Proc::DescribeFate(account.m_fate) << "\n";
  }
}

Json AccountsJson(const std::vector<CandidateAccount>& accounts) {
  Json list = Json::array();
  for (const CandidateAccount& account : accounts) {
    Json entry;
    entry["name"] = account.m_name;
    entry["fate"] = Proc::FateKey(account.m_fate);
    entry["phrase"] = Proc::DescribeFate(account.m_fate);
    entry["stage"] = Proc::StageKey(account.m_stage);
    entry["position"] = account.m_position == CandidateAccount::kNoPosition
                            ? Json(nullptr)
                            : Json(account.m_position);
    list.push_back(entry);
  }
  return list;
}

Json CandidatesJson(const std::vector<Candidate>& candidates) {
  Json list = Json::array();
  for (const Candidate& candidate : candidates) {
    Json entry;
    entry["name"] = candidate.m_name;
    entry["codecs"] = CodecNames(candidate.m_codecs);
    list.push_back(entry);
  }
  return list;
}

Json OrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

std::string StreamNumbers(const std::vector<int>& indexes) {
  std::vector<std::string> numbered;
  numbered.reserve(indexes.size());
  for (const int index : indexes) {
    numbered.push_back("#" + std::to_string(index));
  }
  return Join(numbered);
}

// "#1, the best of 2 video streams (FFmpeg's choice); left out: #0 (attached picture)"
std::string DescribeStream(const StreamChoice& choice) {
  std::string text = "#" + std::to_string(choice.m_index);
  if (choice.m_asked) {
    text += ", as asked";
  } else if (choice.m_videoStreams <= 1) {
    text += ", the only video stream";
  } else {
    text += ", the best of " + std::to_string(choice.m_videoStreams) +
            " video streams (FFmpeg's choice)";
  }
  std::vector<int> leftOut;
  std::copy_if(choice.m_attachedPictures.begin(), choice.m_attachedPictures.end(),
               std::back_inserter(leftOut), [&](int index) { return index != choice.m_index; });
  if (!leftOut.empty()) {
    text += "; attached picture" + std::string(leftOut.size() == 1 ? " " : "s ") +
            StreamNumbers(leftOut) + " left out";
  }
  return text;
}

// The frames checked against their picture hashes, and each that did not
// match, up to kListedLines.
void PrintHashChecks(std::ostream& out, const Job& job) {
  constexpr std::size_t kListedLines = 10;
  const HashChecks& hashes = job.m_hashes;
  if (!job.m_verifyHashes || (hashes.m_checked == 0 && hashes.m_problem.empty())) {
    return;
  }
  out << "  Picture hashes: " << hashes.m_checked << " frames checked";
  if (!hashes.m_kind.empty()) {
    out << " (" << hashes.m_kind << ")";
  }
  if (hashes.m_unchecked > 0) {
    out << ", " << hashes.m_unchecked << " without a hash to check";
  }
  out << ", "
      << (hashes.m_mismatched == 0 ? std::string("every one matches")
                                   : std::to_string(hashes.m_mismatched) + " do not match")
      << "\n";
  const std::size_t listed = std::min(kListedLines, hashes.m_mismatchedFrames.size());
  for (std::size_t i = 0; i < listed; ++i) {
    out << "  Damage: frame " << hashes.m_mismatchedFrames[i]
        << " does not match its picture hash\n";
  }
  if (hashes.m_mismatched > static_cast<std::int64_t>(listed)) {
    out << "  Damage: " << hashes.m_mismatched - static_cast<std::int64_t>(listed)
        << " more frames do not match their picture hashes\n";
  }
  if (!hashes.m_problem.empty()) {
    out << "  Warning: a picture hash could not be read: " << hashes.m_problem << "\n";
  }
}

// What the start check compared, with what, and what it cost.
void PrintStartChecks(std::ostream& out, const Job& job) {
  if (!job.m_verifyStart) {
    return;
  }
  const StartChecks& checks = job.m_startChecks;
  out << "  Start check: ";
  if (checks.m_reference.empty()) {
    out << "nothing compared: " << checks.m_notChecked << "\n";
    return;
  }
  if (checks.m_checked == 0 && checks.m_problem.empty()) {
    out << "nothing compared: " << checks.m_reference << ", the reference, decoded every frame\n";
    return;
  }
  out << checks.m_checked << (checks.m_checked == 1 ? " frame" : " frames") << " of "
      << checks.m_groups << (checks.m_groups == 1 ? " group" : " groups")
      << (checks.m_every > 0 ? " (one in every " + std::to_string(checks.m_every) + ")"
                             : std::string())
      << " compared with " << checks.m_reference << " (" << checks.m_referenceCodec
      << "), its decoding " << Milliseconds(checks.m_ms)
      << " on a thread of its own, the comparisons " << Milliseconds(checks.m_comparedMs);
  if (checks.m_unchecked > 0) {
    out << ", " << checks.m_unchecked << " delivered unchecked";
  }
  out << ", "
      << (checks.m_differingFrame < 0
              ? std::string("every one the same")
              : "frame " + std::to_string(checks.m_differingFrame) + " differs")
      << "\n";
  if (checks.m_uncheckedFrom >= 0) {
    out << "  Warning: frames " << checks.m_uncheckedFrom << " to " << checks.m_uncheckedTo
        << " were delivered unchecked before frame " << checks.m_differingFrame
        << " was found to differ\n";
  }
  if (!checks.m_problem.empty()) {
    out << "  Warning: the start check stopped: " << checks.m_problem << "\n";
  }
}

void PrintJob(std::ostream& out, const Job& job) {
  const bool decoding = job.m_kind == CodecKind::kDecoder;
  if (decoding) {
    if (job.m_streamCodec.empty()) {
      return;  // nothing was read
    }
    out << Tools::EscapeControlCharacters(job.m_file) << ": " << job.m_streamCodec << " video";
    if (job.m_width > 0) {
      out << ", " << job.m_width << "x" << job.m_height;
    }
    out << "\n";
  } else {
    out << Tools::EscapeControlCharacters(job.m_file) << ": " << job.m_codecId << " video, "
        << job.m_width << "x" << job.m_height << ", " << job.m_bitrateKbits << " kbit/s, "
        << (job.m_multipass ? "two passes" : "one pass") << "\n";
  }
  if (decoding && job.m_stream.m_index >= 0) {
    out << "  Stream: " << DescribeStream(job.m_stream) << "\n";
  }
  if (job.m_codecId.empty()) {
    return;
  }
  out << "  Candidates: " << DescribeCandidates(job.m_candidates) << "\n";
  if (job.m_candidates.empty()) {
    return;
  }
  out << "  Trial order: " << Join(job.m_selection.m_trialOrder) << "\n";
  PrintAccounts(out, job.m_selection.m_accounts, "    ");
  int number = 0;
  for (const Attempt& attempt : job.m_attempts) {
    out << "  Attempt " << ++number;
    if (attempt.m_pass > 0) {
      out << " (pass " << attempt.m_pass << ")";
    }
    out << ": " << attempt.m_name;
    if (!attempt.m_codec.empty()) {
      out << " (" << attempt.m_codec << ")";
    }
    out << ": " << DescribeOutcome(attempt.m_outcome, job.m_kind);
    if (attempt.m_outcome == AttemptOutcome::kFailedBeforeFirstOutput) {
      const char* unit = decoding ? " packet" : " frame";
      out << " after " << attempt.m_fed << unit << (attempt.m_fed == 1 ? "" : "s");
    }
    if (attempt.m_outcome == AttemptOutcome::kFailedAfterFirstOutput) {
      out << " after " << attempt.m_frames << " frame" << (attempt.m_frames == 1 ? "" : "s");
    }
    if (!attempt.m_reason.empty()) {
      out << ": " << attempt.m_reason;
    }
    out << ", " << Milliseconds(attempt.m_ms);
    if (attempt.m_worker.m_isolated) {
      out << ", in a worker " << DescribeWorkerEnd(attempt.m_worker);
    }
    out << "\n";
  }
  for (const Switch& change : job.m_switches) {
    out << "  Switch at frame " << change.m_frame << ": " << change.m_from << " failed ("
        << change.m_reason << "); ";
    if (change.m_to.empty()) {
      out << "no candidate took over\n";
    } else {
      out << change.m_to << " took over, " << Milliseconds(change.m_ms) << "\n";
    }
  }
  for (const Restart& restart : job.m_restarts) {
    out << "  Restart after frame " << restart.m_frames << ": " << restart.m_from << " ("
        << restart.m_codec << ") failed (" << restart.m_reason << "); ";
    if (restart.m_to.empty()) {
      out << "no candidate started again\n";
    } else {
      out << restart.m_to << " started again from the first frame, into a fresh output\n";
    }
  }
  if (job.m_servedBy.empty()) {
    return;
  }
  out << "  Served by: " << job.m_servedBy << " (" << job.m_servedCodec << ")\n";
  if (!job.m_switches.empty()) {
    out << "  Frames from: " << DescribeServed(job.m_served) << "\n";
  }
  for (const Pass& pass : job.m_passes) {
    out << "  Pass " << pass.m_number << ": " << pass.m_frames << " frames, " << pass.m_packets
        << " packets";
    if (job.m_passes.size() > 1) {
      out << (pass.m_number == 1 ? ", wrote " : ", read the ") << pass.m_statsBytes
          << (pass.m_number == 1 ? " bytes of statistics" : " bytes of statistics of pass 1");
    }
    out << ", " << Milliseconds(pass.m_ms) << "\n";
  }
  std::int64_t errors = 0;
  const std::string* first = nullptr;
  for (const Attempt& attempt : job.m_attempts) {
    errors += attempt.m_decodingErrors;
    if (first == nullptr && !attempt.m_errorMessages.empty()) {
      first = &attempt.m_errorMessages.front();
    }
  }
  if (errors > 0) {
    out << "  Decoding errors: " << errors;
    if (first != nullptr) {
      out << ", the first: " << *first;
    }
    out << "\n";
  }
  if (decoding) {
    PrintHashChecks(out, job);
    PrintStartChecks(out, job);
  }
  if (!job.m_error.empty()) {
    return;
  }
  out << (decoding ? "  Frames decoded: " : "  Frames encoded: ") << job.m_frames << "\n";
  const FramesOut& framesOut = job.m_framesOut;
  if (!framesOut.m_file.empty()) {
    out << "  Wrote " << Tools::EscapeControlCharacters(framesOut.m_file) << " ("
        << framesOut.m_format << "): " << framesOut.m_frames << " frames, " << framesOut.m_bytes
        << " bytes";
    if (framesOut.m_leftOut > 0) {
      out << ", " << framesOut.m_leftOut
          << " frames left out where the ffmpeg program leaves them out";
    }
    out << "\n";
  }
  if (!decoding) {
    const double kbits = job.m_durationSeconds > 0 ? static_cast<double>(job.m_outputBytes) * 8 /
                                                         1000 / job.m_durationSeconds
                                                   : 0;
    out << "  Wrote " << Tools::EscapeControlCharacters(job.m_file) << ": " << job.m_outputBytes
        << " bytes, " << Fixed(kbits, 0) << " kbit/s\n";
    if (!job.m_copied.empty()) {
      out << "  Copied from the input: " << Join(job.m_copied) << "\n";
    }
  }
  for (const std::string& warning : job.m_warnings) {
    out << "  Warning: " << warning << "\n";
  }
}

// Adds the job's fields to `json`.
void AddJob(Json& json, const Job& job) {
  const bool decoding = job.m_kind == CodecKind::kDecoder;
  json["file"] = job.m_file;
  json["kind"] = KindName(job.m_kind);
  json["codec_id"] = OrNull(job.m_codecId);
  if (decoding) {
    json["stream_codec"] = OrNull(job.m_streamCodec);
    json["stream"] = job.m_stream.m_index >= 0 ? Json(job.m_stream.m_index) : Json(nullptr);
    json["stream_asked"] = job.m_stream.m_asked;
    json["video_streams"] = job.m_stream.m_videoStreams;
    json["attached_pictures"] = job.m_stream.m_attachedPictures;
  }
  json["width"] = job.m_width;
  json["height"] = job.m_height;
  json["candidates"] = CandidatesJson(job.m_candidates);
  json["trial_order"] = job.m_selection.m_trialOrder;
  json["accounts"] = AccountsJson(job.m_selection.m_accounts);

  Json attempts = Json::array();
  double failedMs = 0;
  const Attempt* served = nullptr;
  for (const Attempt& attempt : job.m_attempts) {
    Json entry;
    entry["name"] = attempt.m_name;
    entry["codec"] = OrNull(attempt.m_codec);
    entry["outcome"] = OutcomeKey(attempt.m_outcome, job.m_kind);
    entry["reason"] = OrNull(attempt.m_reason);
    entry["injected"] = attempt.m_injected;
    if (attempt.m_pass > 0) {
      entry["pass"] = attempt.m_pass;
    }
    entry["ms"] = attempt.m_ms;
    entry["open_ms"] = attempt.m_openMs;
    entry[decoding ? "first_frame_ms" : "first_packet_ms"] = attempt.m_firstOutputMs;
    entry[decoding ? "packets_fed" : "frames_fed"] = attempt.m_fed;
    if (decoding) {
      entry["frames"] = attempt.m_frames;
      entry["decoding_errors"] = attempt.m_decodingErrors;
      entry["error_messages"] = attempt.m_errorMessages;
    }
    entry["isolated"] = attempt.m_worker.m_isolated;
    if (attempt.m_worker.m_isolated) {
      entry["worker"] = WorkerJson(attempt.m_worker);
    }
    attempts.push_back(entry);
    if (attempt.m_outcome == AttemptOutcome::kServed ||
        attempt.m_outcome == AttemptOutcome::kFailedAfterFirstOutput) {
      served = served != nullptr ? served : &attempt;
    } else {
      failedMs += attempt.m_ms;
    }
  }
  json["attempts"] = attempts;
  json["served_by"] = OrNull(job.m_servedBy);
  json["served_codec"] = OrNull(job.m_servedCodec);
  if (decoding) {
    Json served = Json::array();
    for (const ServedFrames& range : job.m_served) {
      Json entry;
      entry["name"] = range.m_name;
      entry["codec"] = range.m_codec;
      if (range.m_pass > 0) {
        entry["pass"] = range.m_pass;
      }
      entry["first_frame"] = range.m_first;
      entry["last_frame"] = range.m_first + range.m_frames - 1;
      entry["frames"] = range.m_frames;
      served.push_back(entry);
    }
    json["served_frames"] = served;
  }
  json["frames"] = job.m_frames;
  if (decoding) {
    Json switches = Json::array();
    for (const Switch& change : job.m_switches) {
      Json entry;
      entry["frame"] = change.m_frame;
      entry["from"] = change.m_from;
      entry["reason"] = change.m_reason;
      entry["injected"] = change.m_injected;
      entry["to"] = OrNull(change.m_to);
      entry["ms"] = change.m_ms;
      switches.push_back(entry);
    }
    json["switches"] = switches;
    json["fallback_buffer_peak_bytes"] = job.m_peakKeptBytes;
    const FramesOut& framesOut = job.m_framesOut;
    Json written(nullptr);
    if (!framesOut.m_file.empty()) {
      written["file"] = framesOut.m_file;
      written["format"] = framesOut.m_format;
      written["frames"] = framesOut.m_frames;
      written["left_out"] = framesOut.m_leftOut;
      written["bytes"] = framesOut.m_bytes;
    }
    json["frames_out"] = written;
    // Only where the stream carried picture hashes and they were checked.
    const HashChecks& checks = job.m_hashes;
    if (job.m_verifyHashes && (checks.m_checked > 0 || !checks.m_problem.empty())) {
      Json hashes;
      hashes["kind"] = OrNull(job.m_hashes.m_kind);
      hashes["checked"] = job.m_hashes.m_checked;
      hashes["unchecked"] = job.m_hashes.m_unchecked;
      hashes["mismatched"] = job.m_hashes.m_mismatched;
      hashes["mismatched_frames"] = job.m_hashes.m_mismatchedFrames;
      hashes["problem"] = OrNull(job.m_hashes.m_problem);
      json["picture_hashes"] = hashes;
    }
    if (job.m_verifyStart) {
      const StartChecks& checks = job.m_startChecks;
      Json start;
      start["reference"] = OrNull(checks.m_reference);
      start["reference_codec"] = OrNull(checks.m_referenceCodec);
      start["not_checked"] = OrNull(checks.m_notChecked);
      start["every"] = checks.m_every;
      start["groups"] = checks.m_groups;
      start["checked"] = checks.m_checked;
      start["unchecked"] = checks.m_unchecked;
      start["differing_frame"] =
          checks.m_differingFrame < 0 ? Json(nullptr) : Json(checks.m_differingFrame);
      Json unchecked(nullptr);
      if (checks.m_uncheckedFrom >= 0) {
        unchecked = Json::array({checks.m_uncheckedFrom, checks.m_uncheckedTo});
      }
      start["delivered_unchecked_before"] = unchecked;
      start["problem"] = OrNull(checks.m_problem);
      start["reference_ms"] = checks.m_ms;
      start["compare_ms"] = checks.m_comparedMs;
      json["start_check"] = start;
    }
  } else {
    Json passes = Json::array();
    for (const Pass& pass : job.m_passes) {
      Json entry;
      entry["pass"] = pass.m_number;
      entry["frames"] = pass.m_frames;
      entry["packets"] = pass.m_packets;
      entry["stats_bytes"] = pass.m_statsBytes;
      entry["ms"] = pass.m_ms;
      passes.push_back(entry);
    }
    json["passes"] = passes;
    Json restarts = Json::array();
    for (const Restart& restart : job.m_restarts) {
      Json entry;
      entry["from"] = restart.m_from;
      entry["codec"] = restart.m_codec;
      entry["frames"] = restart.m_frames;
      entry["reason"] = restart.m_reason;
      entry["injected"] = restart.m_injected;
      entry["to"] = OrNull(restart.m_to);
      restarts.push_back(entry);
    }
    json["restarts"] = restarts;
    json["output_bytes"] = job.m_outputBytes;
    json["stream_kbits"] = job.m_streamKbits;
    json["copied"] = job.m_copied;
    json["warnings"] = job.m_warnings;
  }

  const SelectionTimings& policy = job.m_selection.m_timings;
  Json timings;
  if (decoding) {
    timings["probe_ms"] = job.m_probeMs;
  }
  timings["options_ms"] = job.m_optionsMs;
  timings["sort_ms"] = policy.m_sortMs;
  timings["filter_disabled_ms"] = policy.m_filterDisabledMs;
  if (!decoding) {
    timings["filter_encoder_settings_ms"] = policy.m_filterEncoderSettingsMs;
  }
  timings["explain_ms"] = policy.m_explainMs;
  timings["failed_trials_ms"] = failedMs;
  timings["open_ms"] = served != nullptr ? Json(served->m_openMs) : Json(nullptr);
  timings[decoding ? "first_frame_ms" : "first_packet_ms"] =
      served != nullptr ? Json(served->m_firstOutputMs) : Json(nullptr);
  timings[decoding ? "to_first_frame_ms" : "to_first_packet_ms"] =
      served != nullptr ? Json(job.m_toFirstOutputMs) : Json(nullptr);
  json["timings"] = timings;
  json["error"] = OrNull(job.m_error);
}

Json PolicyTimingsJson(const PolicyTimings& timings) {
  Json json;
  json["create_ms"] = timings.m_createMs;
  json["settings_ms"] = timings.m_settingsMs;
  return json;
}

// The JSON of `command`'s run up to its jobs.
Json RunJson(const char* command, const RunReport& run) {
  Json json;
  json["command"] = command;
  json["policy_timings"] = PolicyTimingsJson(run.m_policy);
  return json;
}

// The JSON of a run after its jobs.
template <typename Report>
Json Finished(Json json, const Report& report) {
  if (!report.m_run.m_error.empty()) {
    json["error"] = report.m_run.m_error;
  }
  json["ok"] = report.Succeeded();
  return json;
}

}  // namespace

void PrintText(std::ostream& out, const Job& job) { PrintJob(out, job); }

Json ToJson(const DecodeReport& report) {
  Json json = RunJson("decode", report.m_run);
  Json inputs = Json::array();
  for (const Job& job : report.m_inputs) {
    Json entry;
    AddJob(entry, job);
    inputs.push_back(entry);
  }
  json["inputs"] = inputs;
  return Finished(std::move(json), report);
}

Json ToJson(const EncodeReport& report) {
  Json json = RunJson("encode", report.m_run);
  if (report.m_output) {
    AddJob(json, *report.m_output);
  }
  return Finished(std::move(json), report);
}

Json ToJson(const TranscodeReport& report) {
  Json json = RunJson("transcode", report.m_run);
  if (report.m_decode) {
    AddJob(json["decode"], *report.m_decode);
  }
  if (report.m_encode) {
    AddJob(json["encode"], *report.m_encode);
  }
  return Finished(std::move(json), report);
}

void PrintText(std::ostream& out, const CandidatesReport& report) {
  const char* kind = KindName(report.m_kind);
  out << report.m_codecId << " " << kind << "s on this machine, by the policy's name:\n";
  for (const Candidate& candidate : report.m_set.m_candidates) {
    out << "  " << candidate.m_name << ": " << Join(CodecNames(candidate.m_codecs)) << "\n";
  }
  if (report.m_set.m_candidates.empty()) {
    out << "  (none)\n";
  }
  out << "Default policy order: " << Join(report.m_policyOrder) << "\n";
  out << "Trial order: " << Join(report.m_selection.m_trialOrder) << "\n";
  PrintAccounts(out, report.m_selection.m_accounts, "  ");
  out << "Policy " << kind
      << " names with no libavcodec codec: " << Join(report.m_namesWithoutCodec) << "\n";
}

Json ToJson(const CandidatesReport& report) {
  Json json;
  json["kind"] = KindName(report.m_kind);
  json["codec_id"] = report.m_codecId;
  json["candidates"] = CandidatesJson(report.m_set.m_candidates);
  json["policy_order"] = report.m_policyOrder;
  json["trial_order"] = report.m_selection.m_trialOrder;
  json["accounts"] = AccountsJson(report.m_selection.m_accounts);
  json["names_without_codec"] = report.m_namesWithoutCodec;
  return json;
}

}  // namespace MediaHost
}  // namespace Zeltra

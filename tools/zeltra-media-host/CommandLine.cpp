#include "CommandLine.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include <ZeltraPolicyVersion.h>

#include <conf/IFormatCodec.h>
#include <core/Property.h>

#include "Candidates.h"
#include "CodecTable.h"
#include "CommandReports.h"
#include "DecodeCommand.h"
#include "DisplayName.h"
#include "EncodeCommand.h"
#include "EncoderTrials.h"
#include "ExitStatus.h"
#include "FailureInjection.h"
#include "FfmpegHandles.h"
#include "FfmpegLog.h"
#include "FrameWriter.h"
#include "IsolatedDecoderRun.h"
#include "JobLog.h"
#include "MediaOutput.h"
#include "NumberOptions.h"
#include "PacketFeed.h"
#include "PolicySelection.h"
#include "ReportPrinter.h"
#include "TranscodeCommand.h"
#include "WarningSummary.h"

namespace Zeltra {
namespace MediaHost {
namespace {

using Tools::kExitFailure;
using Tools::kExitSuccess;
using Tools::kExitUsage;

constexpr const char* kProgram = "zeltra-media-host";
// --verify every=K: the most groups of pictures between two checked.
constexpr std::int64_t kMostGroupsApart = 1000000;

const char* const kFooter =
    "Codec ids are libavcodec's codec names (h264, hevc, vp9, av1, mpeg4, ...). Each\n"
    "decoder and encoder of this machine is a candidate under an implementation name:\n"
    "the library's own where it has one, decoder.ffmpeg and encoder.ffmpeg for FFmpeg's\n"
    "native codecs, otherwise KIND.FAMILY.CODEC_ID, such as decoder.libdav1d.av1;\n"
    "'zeltra-media-host candidates KIND CODEC' lists them.\n"
    "\n"
    "Exit status: 0 every file was done, 1 a file failed or the report could not be\n"
    "written (one line on standard error names the file and the fault), 2 wrong\n"
    "arguments.";

// Prints one line on standard error, after the program's name; the names
// and paths in it cannot break it (DisplayName.h).
void PrintMessage(std::ostream& err, const std::string& text) {
  err << kProgram << ": " << Tools::EscapeControlCharacters(text) << "\n";
}

// The JSON text of a report. In a name that is not UTF-8, such as a file
// name of other bytes, each byte that cannot begin a character and each
// character cut short is written as U+FFFD, the replacement character, so
// that the report is still written and the run keeps its outcome.
template <typename Report>
std::string JsonText(const Report& report) {
  return ToJson(report).dump(2, ' ', false, Json::error_handler_t::replace);
}

// An empty string when `text` is a size WxH with both even, from 16 to
// 4096; otherwise what is wrong with it.
std::string CheckSize(const std::string& text) {
  static const std::regex kPattern("([0-9]{1,4})x([0-9]{1,4})");
  std::smatch match;
  if (!std::regex_match(text, match, kPattern)) {
    return "the size must be WxH, such as 320x240";
  }
  for (int index : {1, 2}) {
    const int value = std::stoi(match[index].str());
    if (value < 16 || value > 4096 || value % 2 != 0) {
      return "the width and the height must be even numbers from 16 to 4096";
    }
  }
  return {};
}

// The options of the commands that ask the policy: --settings, --disable,
// --exclusive and --json.
void AddPolicyOptions(CLI::App& command, PolicyOptions& policy, bool& json) {
  command
      .add_option("--settings", policy.m_settingsFile, "merge the policy settings saved in FILE")
      ->type_name("FILE");
  command
      .add_option("--disable", policy.m_disabled,
                  "disable the implementation NAME; one name per --disable, repeatable")
      ->type_name("NAME")
      ->allow_extra_args(false);
  command
      .add_option_function<std::string>(
          "--exclusive", [&policy](const std::string& name) { policy.m_exclusive = name; },
          "use the implementation NAME exclusively when it is a candidate")
      ->type_name("NAME");
  command.add_flag("--json", json, "print the report as one JSON document");
}

void AddThreadsOption(CLI::App& command, int& threads) {
  command
      .add_option("--threads", threads,
                  "threads of the codec; 0 (the default) lets FFmpeg choose, as the ffmpeg "
                  "program does")
      ->transform(Tools::WholeNumber(0, 256));
}

// The options of the commands that encode: OUTPUT, --codec, --multipass,
// --bitrate.
void AddEncodingOptions(CLI::App& command, EncodeRequest& encode) {
  command.add_option("OUTPUT", encode.m_output, "the file to write (mp4, mkv, ts, mpg, ...)")
      ->required()
      ->check(CLI::Validator(
          [](const std::string& path) {
            return MediaOutput::KnowsContainer(path)
                       ? std::string()
                       : "no video container is named by the extension of '" + path + "'";
          },
          "FILE"));
  command
      .add_option("--codec", encode.m_codecId,
                  "the codec id; those with an encoder on this machine")
      ->required()
      ->check(CLI::IsMember(EncodableCodecIds()));
  command.add_flag("--multipass", encode.m_multipass,
                   "ask for multi-pass encoding; the encoder runs two passes");
  command.add_option("--bitrate", encode.m_bitrateKbits, "target bit rate in kbit/s")
      ->capture_default_str()
      ->transform(Tools::WholeNumber(16, 100000));
}

// --fallback-buffer, for the commands that decode.
void AddFallbackBufferOption(CLI::App& command, DecodeRequest& request) {
  command
      .add_option_function<std::size_t>(
          "--fallback-buffer",
          [&request](std::size_t mebibytes) { request.m_fallbackBufferBytes = mebibytes << 20; },
          "MiB of packets kept so that the next decoder can take over (default: " +
              std::to_string(PacketFeed::kKeptBytesLimit >> 20) +
              "; 0 keeps none, so a failing decoder ends the file)")
      ->type_name("MIB")
      ->transform(Tools::WholeNumber(0, 4096));
}

// --isolation, --watchdog and --worker-memory, for every command, into
// the fields given: a decoding request's, or an encoding request's.
void AddIsolationOptions(CLI::App& command, Isolation& isolation, int& watchdogMs,
                         std::uint64_t& workerMemoryMiB) {
  command
      .add_option_function<std::string>(
          "--isolation",
          [&isolation](const std::string& which) {
            isolation = which == "all"        ? Isolation::kAll
                        : which == "hardware" ? Isolation::kHardware
                                              : Isolation::kNone;
          },
          "which decoder and encoder attempts run in a worker process, so that a crash or a "
          "hang fails the attempt and not the program: all, hardware (the default: those of "
          "hardware families) or none")
      ->type_name("WHICH")
      ->check(CLI::IsMember({"all", "hardware", "none"}));
  command
      .add_option("--watchdog", watchdogMs,
                  "milliseconds a worker may take to answer, at least (default: " +
                      std::to_string(kDefaultWatchdogMs) + "); after frames, " +
                      std::to_string(static_cast<int>(IsolatedDecoderRun::kWatchdogMultiple)) +
                      " times the longest it took for a frame (a decoder) or an exchange (an "
                      "encoder) if that is more")
      ->type_name("MS")
      ->transform(Tools::WholeNumber(10, 3600000));
  command
      .add_option("--worker-memory", workerMemoryMiB,
                  "MiB of address space for each worker (default: " +
                      std::to_string(kDefaultWorkerMemoryMiB) +
                      "; 0 bounds it not); beyond it the attempt fails as out of memory")
      ->type_name("MIB")
      ->transform(Tools::WholeNumber(0, 1048576));
}

// --inject-failure, for every command that decodes or encodes; decoders'
// and encoders' alike, their names tell them apart.
void AddInjectionOption(CLI::App& command, FailureInjections& injections) {
  command
      .add_option_function<std::vector<std::string>>(
          "--inject-failure",
          [&injections](const std::vector<std::string>& failures) {
            for (const std::string& failure : failures) {
              const std::string problem = injections.Add(failure);
              if (!problem.empty()) {
                throw CLI::ValidationError("--inject-failure", problem);
              }
            }
          },
          "make NAME fail at its open (NAME@open), or when it would deliver (a decoder) or "
          "take (an encoder) frame N, from 0 (NAME@frame=N), to rehearse a fallback; "
          "':HOW' after it says how: fail (the default), in a worker crash, abort, exit, "
          "hang, spin or slow=MS, or for a decoder garble (NAME@frame=N:garble: its frames "
          "from N on come with the chroma zeroed) or threaded (its decoder on more threads "
          "beside the one-thread trial fails instead); repeatable; at most " +
              std::to_string(FailureInjections::kLongestText) + " bytes each")
      ->type_name("NAME@WHERE")
      ->allow_extra_args(false);
}

// `text` quoted for a message, cut short when it is long.
std::string Shown(const std::string& text) {
  constexpr std::size_t kLongestShown = 24;
  return "'" + (text.size() <= kLongestShown ? text : text.substr(0, kLongestShown) + "...") + "'";
}

// One mode of --verify: hashes, start, every=K or none.
CLI::Validator VerifyMode() {
  CLI::Validator validator(
      [](std::string& mode) {
        if (mode == "hashes" || mode == "start" || mode == "none") {
          return std::string();
        }
        if (mode.rfind("every=", 0) == 0) {
          const std::optional<std::int64_t> every =
              Tools::ParseWholeNumber(mode.substr(6), 1, kMostGroupsApart);
          if (every) {
            mode = "every=" + std::to_string(*every);
            return std::string();
          }
          return Shown(mode) + ": K is not a whole number from 1 to " +
                 std::to_string(kMostGroupsApart);
        }
        return Shown(mode) + " is not a mode: hashes, start, every=K or none";
      },
      "hashes|start|every=K|none");
  return validator;
}

// The checks that the --verify modes ask for, in place of the default.
void SetVerify(const std::vector<std::string>& modes, DecodeRequest& decode) {
  decode.m_verifyHashes = false;
  decode.m_verifyStart = false;
  decode.m_verifyEvery = 0;
  for (const std::string& mode : modes) {
    if (mode == "none" && modes.size() > 1) {
      throw CLI::ValidationError("--verify", "none cannot be given with other modes");
    }
    if (mode == "hashes") {
      decode.m_verifyHashes = true;
    } else if (mode == "start") {
      decode.m_verifyStart = true;
    } else if (mode.rfind("every=", 0) == 0) {
      decode.m_verifyStart = true;
      decode.m_verifyEvery = std::stoi(mode.substr(6));
    }
  }
}

// The options of the commands that decode: --stream, --max-pixels,
// --strict, --verify, --no-autorotate and those of the fallback.
void AddDecodingOptions(CLI::App& command, DecodeRequest& decode) {
  command
      .add_option("--stream", decode.m_stream,
                  "decode the video stream of this index (default: the one FFmpeg judges best)")
      ->type_name("INDEX")
      ->transform(Tools::WholeNumber(0, INT_MAX));
  command
      .add_option("--max-pixels", decode.m_maxPixels,
                  "refuse frames of more pixels than this, before they are allocated")
      ->capture_default_str()
      ->transform(Tools::WholeNumber(1, std::int64_t{1} << 32));
  command.add_flag(
      "--strict", decode.m_strict,
      "fail on a damaged stream: any decoding error, or a frame of the reference decoder "
      "that does not match its picture hash, is a failure");
  command
      .add_option_function<std::vector<std::string>>(
          "--verify",
          [&decode](const std::vector<std::string>& modes) { SetVerify(modes, decode); },
          "check every frame against the picture hash that the stream carries for it (HEVC) "
          "before it is delivered: a frame that does not match fails a decoder that is not the "
          "codec's reference, and is damage of the stream in the reference decoder (hashes, the "
          "default); compare the frames of the first group of pictures of a decoder that is not "
          "the codec's reference (H.264, HEVC, VP9, AV1) with the reference decoder's, a frame "
          "that differs failing it (start), and of every K-th group too (every=K); or check "
          "nothing (none); the modes given, comma-separated or repeated, replace the default")
      ->type_name("MODE[,MODE...]")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->check(VerifyMode());
  command.add_flag_callback(
      "--no-autorotate", [&decode] { decode.m_autorotate = false; },
      "keep the pictures as decoded where the stream's display matrix turns them; a transcode "
      "carries the matrix into the output instead");
  AddFallbackBufferOption(command, decode);
  AddIsolationOptions(command, decode.m_isolation, decode.m_watchdogMs, decode.m_workerMemoryMiB);
}

// A HOW that needs a worker is not for --isolation none.
void CheckWorkerFaults(const FailureInjections& injections, Isolation isolation) {
  for (const std::string& name : injections.NamesNeedingWorker()) {
    if (isolation == Isolation::kNone) {
      throw CLI::ValidationError("--inject-failure",
                                 "the failure of " + name +
                                     " happens in a worker process, which --isolation none "
                                     "leaves out");
    }
  }
}

// The encoders' isolation, as the command line gave it in `decode`.
void TakeIsolation(const DecodeRequest& decode, EncodeRequest& encode) {
  encode.m_isolation = decode.m_isolation;
  encode.m_watchdogMs = decode.m_watchdogMs;
  encode.m_workerMemoryMiB = decode.m_workerMemoryMiB;
  encode.m_verbose = decode.m_verbose;
}

// Warns of every name of the command line (--disable, --exclusive,
// --inject-failure) that the lookup does not know: a misspelt name changes
// nothing.
void WarnAboutNames(const PolicyOptions& options, const FailureInjections& injections,
                    const CandidateLookup& lookup, std::ostream& err) {
  std::vector<std::string> names = options.m_disabled;
  if (options.m_exclusive) {
    names.push_back(*options.m_exclusive);
  }
  const std::vector<std::string> injected = injections.Names();
  names.insert(names.end(), injected.begin(), injected.end());
  std::set<std::string> warned;
  Tools::WarningSummary warnings(err, kProgram);
  for (const std::string& name : names) {
    if (!lookup.m_isKnownName(name) && warned.insert(name).second) {
      warnings.Warn(Tools::DisplayName(name) + " is not a known implementation name");
    }
  }
  warnings.Finish("names are not known");
}

// Names the input that does not exist but is an implementation name: one
// given after a --disable that had its own already.
void ExplainMissingInput(const std::string& input, const CandidateLookup& lookup,
                         std::ostream& err) {
  std::error_code error;
  if (!std::filesystem::exists(input, error) && lookup.m_isKnownName(input)) {
    PrintMessage(err, "note: " + input +
                          " is an implementation name, not a file; give --disable once for each "
                          "name");
  }
}

// Where a command writes its report, and how: text as each job ends, or
// JSON once at the end; and the exit status that follows.
class Session {
 public:
  Session(std::ostream& out, std::ostream& err, bool json) : m_out(out), m_err(err), m_json(json) {}

  // Prints a job that ended (text mode) and, when `showError`, its failure.
  void Show(const Job& job, bool showError = true) const {
    if (!m_json) {
      PrintText(m_out, job);
      m_out.flush();
    }
    if (showError && !job.m_error.empty()) {
      PrintMessage(m_err, job.m_error);
    }
  }

  template <typename Report>
  int FinishRun(const Report& report) const {
    if (!report.m_run.m_error.empty()) {
      PrintMessage(m_err, report.m_run.m_error);
    }
    if (m_json) {
      m_out << JsonText(report) << "\n";
    }
    return Finish(report.Succeeded());
  }

  // Prints a report of its own kind (candidates).
  template <typename Report>
  int FinishWith(const Report& report) const {
    if (m_json) {
      m_out << JsonText(report) << "\n";
    } else {
      PrintText(m_out, report);
    }
    return Finish(true);
  }

 private:
  // The exit status; a report that could not be written is a failure.
  int Finish(bool succeeded) const {
    m_out.flush();
    if (!m_out) {
      m_err << kProgram << ": standard output: cannot write the report\n";
      return kExitFailure;
    }
    return succeeded ? kExitSuccess : kExitFailure;
  }

  std::ostream& m_out;
  std::ostream& m_err;
  bool m_json;
};

// A command once its options are defined: what checks and completes its
// arguments after the parse, given --verbose (a CLI::ValidationError is a
// usage error), and what runs it.
struct DefinedCommand {
  std::function<void(bool verbose)> m_check;
  std::function<int(const CandidateLookup&, std::ostream&, std::ostream&)> m_run;
};

// candidates KIND CODEC [--json]
DefinedCommand DefineCandidates(CLI::App& command) {
  struct Arguments {
    std::string m_kind;
    std::string m_codecId;
    bool m_json = false;
  };
  const auto arguments = std::make_shared<Arguments>();
  command.add_option("KIND", arguments->m_kind, "decoder or encoder")
      ->required()
      ->check(CLI::IsMember({"decoder", "encoder"}));
  command.add_option("CODEC", arguments->m_codecId, "a video codec id, such as hevc")
      ->required()
      ->check(CLI::Validator(
          [](const std::string& codecId) {
            if (LibavcodecId(codecId) != AV_CODEC_ID_NONE) {
              return std::string();
            }
            // The report names the codecs as libavcodec does, which is not
            // always their codec's id.
            const std::string id = CodecIdOfCodecName(codecId);
            return "libavcodec knows no video codec '" + codecId + "'" +
                   (id.empty() ? std::string()
                               : "; '" + codecId + "' names a libavcodec codec of the id '" + id +
                                     "': give the id");
          },
          "CODEC"));
  command.add_flag("--json", arguments->m_json, "print the list as one JSON document");
  return {[](bool) {},
          [arguments](const CandidateLookup& lookup, std::ostream& out, std::ostream& err) {
            const Session session(out, err, arguments->m_json);
            CandidatesReport report;
            report.m_kind =
                arguments->m_kind == "decoder" ? CodecKind::kDecoder : CodecKind::kEncoder;
            report.m_codecId = arguments->m_codecId;
            report.m_set = lookup.m_findCandidates(report.m_kind, report.m_codecId);
            PolicyTimings timings;
            const auto policy = CreateConfiguredPolicy(report.m_kind, PolicyOptions(), timings);
            report.m_policyOrder = policy->GetImplementationListOrder(report.m_codecId);
            Core::Property onePass;
            onePass.SetChild(Conf::IFormatCodec::TAG_MULTIPASS_ENCODING)
                .SetString(Conf::IFormatCodec::TAG_ONE_PASS_MODE);
            report.m_selection =
                SelectTrialOrder(*policy, report.m_codecId, report.m_set.Names(),
                                 report.m_kind == CodecKind::kEncoder ? &onePass : nullptr);
            // Of the names without a codec here, those that the policy has
            // for this codec id.
            for (const std::string& name : lookup.m_namesWithoutCodec(report.m_kind)) {
              if (std::find(report.m_policyOrder.begin(), report.m_policyOrder.end(), name) !=
                  report.m_policyOrder.end()) {
                report.m_namesWithoutCodec.push_back(name);
              }
            }
            return session.FinishWith(report);
          }};
}

// decode INPUT... [decoding options] [--output FILE] [policy options]
DefinedCommand DefineDecode(CLI::App& command) {
  struct Arguments {
    std::vector<std::string> m_inputs;
    DecodeCommandRequest m_request;  // m_decode.m_input: each of m_inputs in turn
    PolicyOptions m_policy;
    bool m_json = false;
  };
  const auto arguments = std::make_shared<Arguments>();
  DecodeCommandRequest& request = arguments->m_request;
  request.m_decode.m_isolation = Isolation::kHardware;
  command.add_option("INPUT", arguments->m_inputs, "media files, or - for standard input")
      ->required();
  AddDecodingOptions(command, request.m_decode);
  AddThreadsOption(command, request.m_decode.m_threads);
  AddInjectionOption(command, request.m_decode.m_injections);
  command
      .add_option("--output", request.m_framesOutput,
                  "write the decoded frames of the one INPUT to FILE, in place only when the "
                  "whole stream decoded: .framemd5 (a checksum per frame, as ffmpeg's framemd5) "
                  "or .y4m (the frames themselves)")
      ->type_name("FILE")
      ->check(CLI::Validator(
          [](const std::string& path) {
            return FrameWriter::KnowsFormat(path)
                       ? std::string()
                       : "no format of frames is named by the extension of '" + path +
                             "' (use .framemd5 or .y4m)";
          },
          ""));
  AddPolicyOptions(command, arguments->m_policy, arguments->m_json);
  const auto check = [arguments](bool verbose) {
    DecodeRequest& decode = arguments->m_request.m_decode;
    CheckWorkerFaults(decode.m_injections, decode.m_isolation);
    decode.m_verbose = verbose;
    if (!arguments->m_request.m_framesOutput.empty() && arguments->m_inputs.size() > 1) {
      throw CLI::ValidationError("--output", "takes the frames of one INPUT, not of " +
                                                 std::to_string(arguments->m_inputs.size()));
    }
  };
  const auto run = [arguments](const CandidateLookup& lookup, std::ostream& out,
                               std::ostream& err) {
    const Session session(out, err, arguments->m_json);
    WarnAboutNames(arguments->m_policy, arguments->m_request.m_decode.m_injections, lookup, err);
    DecodeReport report;
    try {
      const auto policy =
          CreateConfiguredPolicy(CodecKind::kDecoder, arguments->m_policy, report.m_run.m_policy);
      for (const std::string& input : arguments->m_inputs) {
        DecodeCommandRequest request = arguments->m_request;
        request.m_decode.m_input = input;
        report.m_inputs.push_back(
            DecodeInput(*policy, arguments->m_policy, request, lookup.m_findCandidates));
        session.Show(report.m_inputs.back());
        if (!report.m_inputs.back().m_error.empty()) {
          ExplainMissingInput(input, lookup, err);
        }
      }
    } catch (const MediaError& error) {
      report.m_run.m_error = error.what();
    }
    return session.FinishRun(report);
  };
  return {check, run};
}

// encode OUTPUT --codec CODEC [encoding options] [--frames N] [--size WxH]
// [policy options]
DefinedCommand DefineEncode(CLI::App& command) {
  struct Arguments {
    EncodeCommandRequest m_request;
    std::string m_size = "320x240";
    PolicyOptions m_policy;
    bool m_json = false;
  };
  const auto arguments = std::make_shared<Arguments>();
  EncodeCommandRequest& request = arguments->m_request;
  AddEncodingOptions(command, request.m_encode);
  command.add_option("--frames", request.m_frames, "frames to encode")
      ->capture_default_str()
      ->transform(Tools::WholeNumber(1, 1000000));
  command.add_option("--size", arguments->m_size, "frame size")
      ->capture_default_str()
      ->type_name("WxH")
      ->check(CLI::Validator(CheckSize, "WxH"));
  AddThreadsOption(command, request.m_encode.m_threads);
  request.m_encode.m_isolation = Isolation::kHardware;
  AddIsolationOptions(command, request.m_encode.m_isolation, request.m_encode.m_watchdogMs,
                      request.m_encode.m_workerMemoryMiB);
  AddInjectionOption(command, request.m_encode.m_injections);
  AddPolicyOptions(command, arguments->m_policy, arguments->m_json);
  const auto check = [arguments](bool verbose) {
    EncodeRequest& encode = arguments->m_request.m_encode;
    CheckWorkerFaults(encode.m_injections, encode.m_isolation);
    encode.m_verbose = verbose;
    const std::string& size = arguments->m_size;
    const std::size_t cross = size.find('x');
    arguments->m_request.m_width = std::stoi(size.substr(0, cross));
    arguments->m_request.m_height = std::stoi(size.substr(cross + 1));
  };
  const auto run = [arguments](const CandidateLookup& lookup, std::ostream& out,
                               std::ostream& err) {
    const Session session(out, err, arguments->m_json);
    const EncodeCommandRequest& request = arguments->m_request;
    WarnAboutNames(arguments->m_policy, request.m_encode.m_injections, lookup, err);
    EncodeReport report;
    try {
      const auto policy =
          CreateConfiguredPolicy(CodecKind::kEncoder, arguments->m_policy, report.m_run.m_policy);
      const double optionsMs =
          ApplyOptions(*policy, request.m_encode.m_codecId, arguments->m_policy);
      report.m_output = EncodeOutput(*policy, request, lookup.m_findCandidates);
      report.m_output->m_optionsMs = optionsMs;
      session.Show(*report.m_output);
    } catch (const MediaError& error) {
      report.m_run.m_error = error.what();
    }
    return session.FinishRun(report);
  };
  return {check, run};
}

// transcode INPUT OUTPUT --codec CODEC [encoding options] [decoding options]
// [--no-audio] [policy options]
DefinedCommand DefineTranscode(CLI::App& command) {
  struct Arguments {
    TranscodeRequest m_request;
    int m_threads = 0;  // the decoder's and the encoder's
    bool m_noAudio = false;
    FailureInjections m_injections;  // the decoders' and the encoders'
    PolicyOptions m_policy;
    bool m_json = false;
  };
  const auto arguments = std::make_shared<Arguments>();
  TranscodeRequest& request = arguments->m_request;
  request.m_decode.m_isolation = Isolation::kHardware;
  command.add_option("INPUT", request.m_decode.m_input, "a media file, or - for standard input")
      ->required();
  AddEncodingOptions(command, request.m_encode);
  AddDecodingOptions(command, request.m_decode);
  AddThreadsOption(command, arguments->m_threads);
  AddInjectionOption(command, arguments->m_injections);
  command.add_flag("--no-audio", arguments->m_noAudio, "leave the audio streams out");
  AddPolicyOptions(command, arguments->m_policy, arguments->m_json);
  const auto check = [arguments](bool verbose) {
    TranscodeRequest& parsed = arguments->m_request;
    CheckWorkerFaults(arguments->m_injections, parsed.m_decode.m_isolation);
    parsed.m_decode.m_verbose = verbose;
    TakeIsolation(parsed.m_decode, parsed.m_encode);
    parsed.m_decode.m_threads = arguments->m_threads;
    parsed.m_encode.m_threads = arguments->m_threads;
    parsed.m_decode.m_injections = arguments->m_injections;
    parsed.m_encode.m_injections = arguments->m_injections;
    parsed.m_audio = !arguments->m_noAudio;
  };
  const auto run = [arguments](const CandidateLookup& lookup, std::ostream& out,
                               std::ostream& err) {
    const Session session(out, err, arguments->m_json);
    const TranscodeRequest& request = arguments->m_request;
    const PolicyOptions& options = arguments->m_policy;
    WarnAboutNames(options, arguments->m_injections, lookup, err);
    TranscodeReport report;
    try {
      const auto decoders =
          CreateConfiguredPolicy(CodecKind::kDecoder, options, report.m_run.m_policy);
      PolicyTimings encoderTimings;
      const auto encoders = CreateConfiguredPolicy(CodecKind::kEncoder, options, encoderTimings);
      report.m_run.m_policy.m_createMs += encoderTimings.m_createMs;
      report.m_run.m_policy.m_settingsMs += encoderTimings.m_settingsMs;
      const double optionsMs = ApplyOptions(*encoders, request.m_encode.m_codecId, options);
      TranscodeJobs jobs =
          TranscodeInput(*decoders, *encoders, options, request, lookup.m_findCandidates);
      jobs.m_encode.m_optionsMs = optionsMs;
      const bool encodingBegan = jobs.m_decode.m_frames > 0;
      // One line on standard error for a failed transcode: the input's
      // failure, which is also the output's, or the output's own.
      const bool decodingFailed = !jobs.m_decode.m_error.empty();
      report.m_decode = std::move(jobs.m_decode);
      session.Show(*report.m_decode);
      if (encodingBegan) {
        report.m_encode = std::move(jobs.m_encode);
        session.Show(*report.m_encode, !decodingFailed);
      }
    } catch (const MediaError& error) {
      report.m_run.m_error = error.what();
    }
    return session.FinishRun(report);
  };
  return {check, run};
}

// The commands: each one's name, its line in --help and what defines its
// options. A command's options and what it runs are in its Define function;
// its arguments are its own.
struct CommandEntry {
  const char* m_name;
  const char* m_description;
  DefinedCommand (*m_define)(CLI::App& command);
};

constexpr std::array<CommandEntry, 4> kCommands = {{
    {"candidates", "list what this machine's libavcodec offers for a codec, by the policy's name",
     DefineCandidates},
    {"decode", "decode each INPUT in the trial order", DefineDecode},
    {"encode", "encode a moving test pattern into OUTPUT in the trial order", DefineEncode},
    {"transcode", "decode INPUT and encode its video into OUTPUT, each in its trial order",
     DefineTranscode},
}};

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const CandidateLookup& lookup) {
  bool verbose = false;
  CLI::App app("Decodes and encodes video in the policy's trial order, with fallback.", kProgram);
  app.set_version_flag("--version", std::string(kProgram) + " " + ZELTRA_POLICY_VERSION);
  app.add_flag("--verbose", verbose, "show FFmpeg's own log on standard error");
  app.require_subcommand(1);
  app.fallthrough();
  app.footer(kFooter);
  std::vector<std::pair<const CLI::App*, DefinedCommand>> commands;
  for (const CommandEntry& entry : kCommands) {
    CLI::App* command = app.add_subcommand(entry.m_name, entry.m_description);
    commands.emplace_back(command, entry.m_define(*command));
  }

  const DefinedCommand* chosen = nullptr;
  try {
    app.parse(argc, argv);
    for (const auto& [command, defined] : commands) {
      if (command->parsed()) {
        chosen = &defined;
      }
    }
    chosen->m_check(verbose);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      app.exit(error, out, err);  // --help or --version
      out.flush();
      if (!out) {
        PrintMessage(err, "standard output: cannot write");
        return kExitFailure;
      }
      return kExitSuccess;
    }
    PrintMessage(err, error.what());
    err << "Run '" << kProgram << " --help' or '" << kProgram
        << " COMMAND --help' for more information.\n";
    return kExitUsage;
  }

  InstallFfmpegLog(verbose);
  return chosen->m_run(lookup, out, err);
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   const CandidateLookup& lookup) {
  try {
    return Run(argc, argv, out, err, lookup);
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
  } catch (const std::exception& error) {
    PrintMessage(err, error.what());
  }
  return kExitFailure;
}

}  // namespace MediaHost
}  // namespace Zeltra

// zeltra-media-host: decodes and encodes real video with FFmpeg's libraries,
// trying the implementations in the policy's trial order and falling back
// when one fails.
//
//   zeltra-media-host candidates decoder h264
//   zeltra-media-host encode clip.mp4 --codec h264 --frames 50
//   zeltra-media-host decode clip.mp4 --disable decoder.ffmpeg
//   zeltra-media-host decode clip.mkv --output frames.framemd5
//
// Exit status: 0 when every file was done, 1 when one failed (each failure
// is one line on standard error naming the file), 2 for bad arguments.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <ZeltraPolicyVersion.h>

#include <conf/IFormatCodec.h>
#include <conf/KnownFormatNames.h>
#include <core/Property.h>

extern "C" {
#include <libavutil/log.h>
}

#include "Candidates.h"
#include "DecodeTrials.h"
#include "EncodeTrials.h"
#include "FfmpegHandles.h"
#include "FrameWriter.h"
#include "MediaOutput.h"
#include "PolicySelection.h"
#include "Report.h"
#include "ReportPrinter.h"

namespace {

using Zeltra::MediaHost::CodecKind;

const char* const kProgram = "zeltra-media-host";

const char* const kUsage =
    "usage: zeltra-media-host candidates decoder|encoder CODEC [--json]\n"
    "       zeltra-media-host decode INPUT... [--settings FILE] [--disable NAME]...\n"
    "                         [--exclusive NAME] [--output FILE] [--json]\n"
    "       zeltra-media-host encode OUTPUT --codec CODEC [--multipass] [--bitrate KBITS]\n"
    "                         [--frames N] [--size WxH] [--settings FILE]\n"
    "                         [--disable NAME]... [--exclusive NAME] [--json]\n"
    "Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more.\n";

struct Arguments {
  bool m_verbose = false;
  bool m_json = false;
  std::string m_kind;
  std::string m_codecId;
  std::vector<std::string> m_inputs;
  std::string m_framesOutput;  // decode --output
  Zeltra::MediaHost::PolicyOptions m_policy;
  std::string m_exclusive;
  Zeltra::MediaHost::EncodeRequest m_encode;
  std::string m_size = "320x240";
};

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

void AddPolicyOptions(CLI::App& command, Arguments& arguments) {
  command
      .add_option("--settings", arguments.m_policy.m_settingsFile,
                  "merge the policy settings saved in FILE")
      ->type_name("FILE");
  command
      .add_option("--disable", arguments.m_policy.m_disabled,
                  "disable the implementation NAME (repeatable)")
      ->type_name("NAME")
      ->allow_extra_args(false);
  command
      .add_option("--exclusive", arguments.m_exclusive,
                  "use the implementation NAME exclusively when it is a candidate")
      ->type_name("NAME");
  command.add_flag("--json", arguments.m_json, "print the report as one JSON document");
}

void PrintRunError(const Zeltra::MediaHost::RunReport& report) {
  if (!report.m_error.empty()) {
    std::cerr << kProgram << ": " << report.m_error << "\n";
  }
}

int Finish(const Zeltra::MediaHost::RunReport& report, bool json) {
  if (json) {
    std::cout << Zeltra::MediaHost::ToJson(report).dump(2) << "\n";
  }
  return report.Succeeded() ? EXIT_SUCCESS : EXIT_FAILURE;
}

// Runs one job, prints its report (text mode) and its failure.
template <typename Work>
void RunJob(Zeltra::MediaHost::RunReport& report, bool json, Work work) {
  report.m_jobs.push_back(work());
  const Zeltra::MediaHost::Job& job = report.m_jobs.back();
  if (!json) {
    Zeltra::MediaHost::PrintText(std::cout, job);
    std::cout.flush();
  }
  if (!job.m_error.empty()) {
    std::cerr << kProgram << ": " << job.m_error << "\n";
  }
}

int RunCandidates(const Arguments& arguments) {
  using namespace Zeltra::MediaHost;
  CandidatesReport report;
  report.m_kind = arguments.m_kind == "decoder" ? CodecKind::kDecoder : CodecKind::kEncoder;
  report.m_codecId = arguments.m_codecId;
  report.m_set = FindCandidates(report.m_kind, report.m_codecId);
  PolicyTimings timings;
  const auto policy = CreateConfiguredPolicy(report.m_kind, PolicyOptions(), timings);
  report.m_policyOrder = policy->GetImplementationListOrder(report.m_codecId);
  Zeltra::Core::Property onePass;
  onePass.SetChild(Zeltra::Conf::IFormatCodec::TAG_MULTIPASS_ENCODING)
      .SetString(Zeltra::Conf::IFormatCodec::TAG_ONE_PASS_MODE);
  report.m_selection = SelectTrialOrder(*policy, report.m_codecId, report.m_set.Names(),
                                        report.m_kind == CodecKind::kEncoder ? &onePass : nullptr);
  report.m_namesWithoutCodec = NamesWithoutCodec(report.m_kind);
  if (arguments.m_json) {
    std::cout << ToJson(report).dump(2) << "\n";
  } else {
    PrintText(std::cout, report);
  }
  return EXIT_SUCCESS;
}

int RunDecode(const Arguments& arguments) {
  using namespace Zeltra::MediaHost;
  RunReport report;
  report.m_command = "decode";
  try {
    const auto policy =
        CreateConfiguredPolicy(CodecKind::kDecoder, arguments.m_policy, report.m_policy);
    const std::unique_ptr<FrameWriter> frames =
        arguments.m_framesOutput.empty() ? nullptr : FrameWriter::Create(arguments.m_framesOutput);
    for (const std::string& input : arguments.m_inputs) {
      RunJob(report, arguments.m_json,
             [&] { return DecodeInput(*policy, input, FindCandidates, frames.get()); });
    }
  } catch (const MediaError& error) {
    report.m_error = error.what();
  }
  PrintRunError(report);
  return Finish(report, arguments.m_json);
}

int RunEncode(const Arguments& arguments) {
  using namespace Zeltra::MediaHost;
  RunReport report;
  report.m_command = "encode";
  try {
    const auto policy =
        CreateConfiguredPolicy(CodecKind::kEncoder, arguments.m_policy, report.m_policy);
    RunJob(report, arguments.m_json, [&] { return EncodeOutput(*policy, arguments.m_encode); });
  } catch (const MediaError& error) {
    report.m_error = error.what();
  }
  PrintRunError(report);
  return Finish(report, arguments.m_json);
}

// Parses the command line and runs the command.
int Run(int argc, char** argv) {
  Arguments arguments;
  CLI::App app("Decodes and encodes video in the policy's trial order, with fallback.", kProgram);
  app.set_version_flag("--version", std::string(kProgram) + " " + ZELTRA_POLICY_VERSION);
  app.add_flag("--verbose", arguments.m_verbose, "show FFmpeg's own log on standard error");
  app.require_subcommand(1);
  app.fallthrough();

  const std::vector<std::string>& codecIds = Zeltra::Conf::KnownCodecIds();

  CLI::App* candidates = app.add_subcommand(
      "candidates", "list what this machine's libavcodec offers for a codec, by the policy's name");
  candidates->add_option("KIND", arguments.m_kind, "decoder or encoder")
      ->required()
      ->check(CLI::IsMember({"decoder", "encoder"}));
  candidates->add_option("CODEC", arguments.m_codecId, "the policy's codec id")
      ->required()
      ->check(CLI::IsMember(codecIds));
  candidates->add_flag("--json", arguments.m_json, "print the list as one JSON document");

  CLI::App* decode = app.add_subcommand("decode", "decode each INPUT in the trial order");
  decode->add_option("INPUT", arguments.m_inputs, "media files")->required();
  decode
      ->add_option("--output", arguments.m_framesOutput,
                   "write the decoded frames of the one INPUT to FILE: .framemd5 (checksums as "
                   "ffmpeg's framemd5) or .y4m")
      ->type_name("FILE")
      ->check(CLI::Validator(
          [](const std::string& path) {
            return Zeltra::MediaHost::FrameWriter::KnowsFormat(path)
                       ? std::string()
                       : "no format of frames is named by the extension of '" + path +
                             "' (use .framemd5 or .y4m)";
          },
          "FILE"));
  AddPolicyOptions(*decode, arguments);

  Zeltra::MediaHost::EncodeRequest& encode = arguments.m_encode;
  CLI::App* encodeCommand =
      app.add_subcommand("encode", "encode a moving test pattern into OUTPUT in the trial order");
  encodeCommand->add_option("OUTPUT", encode.m_output, "the file to write (mp4, mkv, ts, mpg)")
      ->required()
      ->check(CLI::Validator(
          [](const std::string& path) {
            return Zeltra::MediaHost::MediaOutput::KnowsContainer(path)
                       ? std::string()
                       : "no video container is named by the extension of '" + path + "'";
          },
          "FILE"));
  encodeCommand->add_option("--codec", encode.m_codecId, "the policy's codec id")
      ->required()
      ->check(CLI::IsMember(codecIds));
  encodeCommand->add_flag("--multipass", encode.m_multipass,
                          "ask for multi-pass encoding; the encoder runs two passes");
  encodeCommand->add_option("--bitrate", encode.m_bitrateKbits, "target bit rate in kbit/s")
      ->capture_default_str()
      ->check(CLI::Range(16, 100000));
  encodeCommand->add_option("--frames", encode.m_frames, "frames to encode")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000000));
  encodeCommand->add_option("--size", arguments.m_size, "frame size")
      ->capture_default_str()
      ->type_name("WxH")
      ->check(CLI::Validator(CheckSize, "WxH"));
  AddPolicyOptions(*encodeCommand, arguments);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return app.exit(error);
    }
    std::cerr << kProgram << ": " << error.what() << "\n\n" << kUsage;
    return 2;
  }

  if (decode->parsed() && !arguments.m_framesOutput.empty() && arguments.m_inputs.size() > 1) {
    std::cerr << kProgram << ": --output takes the frames of one INPUT, not of "
              << arguments.m_inputs.size() << "\n\n"
              << kUsage;
    return 2;
  }

  av_log_set_level(arguments.m_verbose ? AV_LOG_INFO : AV_LOG_QUIET);
  for (const CLI::App* command : {decode, encodeCommand}) {
    if (command->parsed() && command->count("--exclusive") > 0) {
      arguments.m_policy.m_exclusive = arguments.m_exclusive;
    }
  }
  const std::size_t cross = arguments.m_size.find('x');
  encode.m_width = std::stoi(arguments.m_size.substr(0, cross));
  encode.m_height = std::stoi(arguments.m_size.substr(cross + 1));

  if (candidates->parsed()) {
    return RunCandidates(arguments);
  }
  if (decode->parsed()) {
    return RunDecode(arguments);
  }
  return RunEncode(arguments);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": " << error.what() << "\n";
  } catch (...) {
    std::cerr << kProgram << ": an unknown failure\n";
  }
  return EXIT_FAILURE;
}

// An example host: answers "in which order will my candidates be tried?".
//
// With no arguments it plays one request from start to end: a decoder
// policy, the CUDA H.264 decoder disabled, three candidates sorted and
// filtered, the settings saved to a file and restored into a fresh policy.
// With arguments it runs the same pipeline on the caller's candidates; see
// Usage() below.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <conf/KnownFormatNames.h>
#include <core/AtomicFileOutput.h>
#include <core/FileStreams.h>
#include <core/MemoryStreams.h>
#include <core/Property.h>
#include <core/PropertySerializer.h>
#include <core/StreamError.h>
#include <proc/PolicyDefault.h>
#include <proc/SelectionExplanation.h>

#include <ZeltraPolicyVersion.h>

namespace {

namespace fs = std::filesystem;
using Zeltra::Conf::IFormatCodec;
using Zeltra::Conf::IFormatCodecVideo;
using Zeltra::Proc::PolicyDefault;
using Names = std::vector<std::string>;
using PolicyPtr = boost::intrusive_ptr<PolicyDefault>;

// A command-line mistake: reported with the usage text and exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const char* const kUsage =
    "usage: zeltra_example_host                 play one request from start to end\n"
    "       zeltra_example_host KIND CODEC [CANDIDATE...] [OPTION...]\n"
    "       zeltra_example_host --names          list the known codec ids and names\n"
    "       zeltra_example_host --version        print the library's version\n"
    "\n"
    "KIND is decoder, encoder, muxer or parser; CODEC a codec id such as h264.\n"
    "Prints the order in which the candidates will be tried.\n"
    "\n"
    "options:\n"
    "  --disable NAME     disable NAME for CODEC (repeatable)\n"
    "  --exclusive NAME   use NAME exclusively for CODEC when it is a candidate\n"
    "  --multipass        the encoder settings ask for multi-pass encoding\n"
    "  --load FILE        merge the settings saved in FILE first\n"
    "  --save FILE        save the resulting settings to FILE (replaced atomically)\n";

std::string Join(const Names& names) {
  if (names.empty()) {
    return "(none)";
  }
  std::string joined;
  for (const std::string& name : names) {
    joined += (joined.empty() ? "" : ", ") + name;
  }
  return joined;
}

PolicyPtr CreatePolicy(const std::string& kind) {
  if (kind == "decoder") return PolicyDefault::CreateDecoderPolicy();
  if (kind == "encoder") return PolicyDefault::CreateEncoderPolicy();
  if (kind == "muxer") return PolicyDefault::CreateMuxerPolicy();
  if (kind == "parser") return PolicyDefault::CreateParserPolicy();
  throw UsageError("unknown kind '" + kind + "'");
}

// Prints a settings tree, one node a line, indented by level.
void PrintTree(std::ostream& out, const Zeltra::Core::Property& node, int level) {
  for (std::size_t i = 0; i < node.Count(); ++i) {
    const Zeltra::Core::Property& child = node[i];
    out << std::string(2 * level + 4, ' ');
    if (child.IsArray()) {
      Names elements;
      for (std::size_t j = 0; j < child.Count(); ++j) elements.push_back(child[j].GetString());
      out << child.GetName() << " = [" << Join(elements) << "]\n";
    } else {
      out << child.GetName() << (child.Count() == 0 ? " (empty)" : "") << "\n";
      PrintTree(out, child, level + 1);
    }
  }
}

void PrintSavedTree(std::ostream& out, const std::string& path) {
  Zeltra::Core::Property root;
  Zeltra::Core::PropertySerializer::Deserialize(root, new Zeltra::Core::FileDataInput(path), false);
  PrintTree(out, root, 0);
}

// Replaces the file at `path` with the policy's settings, atomically and
// durably: a failure at any point leaves the previous file intact.
void SaveSettings(const PolicyDefault& policy, const std::string& path) {
  const boost::intrusive_ptr<Zeltra::Core::AtomicFileOutput> output(
      new Zeltra::Core::AtomicFileOutput(path));
  policy.Serialize(output);
  output->Commit();
}

// What keeps `tree` from being a settings tree, or "" when it is one: the
// groups "Order" and "Disabled", each holding one list of names per codec id.
std::string SettingsTreeProblem(const Zeltra::Core::Property& tree) {
  for (const char* group : {"Order", "Disabled"}) {
    if (!tree.ChildExists(group)) {
      return std::string("it has no '") + group + "' group";
    }
    const Zeltra::Core::Property& codecs = tree[group];
    for (std::size_t i = 0; i < codecs.Count(); ++i) {
      const Zeltra::Core::Property& names = codecs[i];
      bool listOfNames = names.IsArray();
      for (std::size_t j = 0; listOfNames && j < names.Count(); ++j) {
        listOfNames = names[j].Count() == 0;
      }
      if (!listOfNames) {
        return "'" + names.GetName() + "' in the '" + group + "' group is not a list of names";
      }
    }
  }
  return "";
}

// Merges the settings saved at `path` into `policy`. A file that is missing,
// unreadable, empty, truncated or not a settings tree is reported with its
// path and the reason, and the policy is left as it was: the whole file is
// read and checked before anything is applied.
void LoadSettings(PolicyDefault& policy, const std::string& path) {
  std::string bytes;
  try {
    const boost::intrusive_ptr<Zeltra::Core::FileDataInput> input(
        new Zeltra::Core::FileDataInput(path));
    char buffer[4096];
    std::size_t got = 0;
    while ((got = input->Read(buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, got);
    }
  } catch (const Zeltra::Core::StreamError& error) {
    throw std::runtime_error(std::string("cannot load settings: ") + error.what());
  }
  const std::string file = "settings file '" + path + "'";
  if (bytes.empty()) {
    throw std::runtime_error(file + " is empty");
  }
  Zeltra::Core::Property tree;
  const boost::intrusive_ptr<Zeltra::Core::MemoryDataInput> input(
      new Zeltra::Core::MemoryDataInput(bytes));
  try {
    Zeltra::Core::PropertySerializer::Deserialize(tree, input, false);
  } catch (const Zeltra::Core::SerializationError& error) {
    throw std::runtime_error(file + " is unreadable: " + error.what());
  }
  if (input->Remaining() != 0) {
    throw std::runtime_error(file + " is not a settings tree: " +
                             std::to_string(input->Remaining()) + " bytes follow the tree");
  }
  const std::string problem = SettingsTreeProblem(tree);
  if (!problem.empty()) {
    throw std::runtime_error(file + " is not a settings tree: " + problem);
  }
  policy.Deserialize(new Zeltra::Core::MemoryDataInput(bytes));
}

// Prints the trial order and one line for every candidate that was dropped
// and every name that was added, with the reason.
void PrintTrialOrder(const Zeltra::Proc::SelectionExplanation& explanation) {
  std::cout << "Trial order: " << Join(explanation.m_trialOrder) << "\n";
  for (const Zeltra::Proc::CandidateAccount& account : explanation.m_accounts) {
    if (account.m_fate == Zeltra::Proc::CandidateFate::kKept) continue;
    const bool added = account.m_fate == Zeltra::Proc::CandidateFate::kAddedAsFallback;
    std::cout << (added ? "  added   " : "  dropped ") << account.m_name << ": "
              << Zeltra::Proc::DescribeFate(account.m_fate) << "\n";
  }
}

int PlayOneRequest() {
  const std::string& h264 = IFormatCodecVideo::CODEC_ID_H264;
  std::cout << "One request, from start to end\n\n";

  PolicyPtr policy = PolicyDefault::CreateDecoderPolicy();
  std::cout << "1. CreateDecoderPolicy: the default order for " << h264 << " is\n     "
            << Join(policy->GetImplementationListOrder(h264)) << "\n";

  policy->SetImplementationDisabled(h264, IFormatCodecVideo::DECODER_CUDA_H264_IMPL, true);
  std::cout << "2. SetImplementationDisabled(" << h264 << ", "
            << IFormatCodecVideo::DECODER_CUDA_H264_IMPL << ", true)\n";

  const Names hostCandidates = {IFormatCodecVideo::DECODER_CUDA_H264_IMPL,
                                IFormatCodec::DECODER_FFMPEG_IMPL,
                                IFormatCodecVideo::DECODER_IM_SW_H264_IMPL};
  Names candidates = hostCandidates;
  std::cout << "3. The host's candidates:\n     " << Join(candidates) << "\n";
  policy->SortImplementationList(h264, candidates);
  std::cout << "4. SortImplementationList:\n     " << Join(candidates) << "\n";
  policy->FilterDisabledImplementations(h264, candidates);
  std::cout << "5. FilterDisabledImplementations:\n     " << Join(candidates) << "\n";

  std::random_device random;
  const fs::path file =
      fs::temp_directory_path() / ("zeltra-example-" + std::to_string(random()) + ".settings");
  SaveSettings(*policy, file.string());
  std::cout << "6. Serialize to a settings file, which holds:\n";
  PrintSavedTree(std::cout, file.string());

  PolicyPtr restored = PolicyDefault::CreateDecoderPolicy();
  LoadSettings(*restored, file.string());
  fs::remove(file);
  const bool stillDisabled =
      restored->IsImplementationDisabled(h264, IFormatCodecVideo::DECODER_CUDA_H264_IMPL);
  std::cout << "7. Deserialize into a fresh decoder policy: "
            << IFormatCodecVideo::DECODER_CUDA_H264_IMPL << " is "
            << (stillDisabled ? "disabled" : "enabled") << "\n\n";

  PrintTrialOrder(Zeltra::Proc::ExplainSelection(*restored, h264, hostCandidates));
  return EXIT_SUCCESS;
}

int ListNames() {
  std::cout << "codec ids:\n";
  for (const std::string& id : Zeltra::Conf::KnownCodecIds()) {
    std::cout << "  " << id << "\n";
  }
  std::cout << "implementations:\n";
  for (const auto* names :
       {&Zeltra::Conf::KnownDecoderNames(), &Zeltra::Conf::KnownEncoderNames()}) {
    for (const std::string& name : *names) {
      std::cout << "  " << name << "\n";
    }
  }
  return EXIT_SUCCESS;
}

struct Request {
  std::string kind;
  std::string codec;
  Names candidates;
  Names disabled;
  const std::string* exclusive = nullptr;
  bool multipass = false;
  std::string load;
  std::string save;
};

Request ParseRequest(const std::vector<std::string>& args) {
  Request request;
  std::size_t i = 0;
  const auto value = [&](const std::string& option) -> const std::string& {
    if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
    return args[++i];
  };
  std::vector<std::string> positional;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--disable") {
      request.disabled.push_back(value(arg));
    } else if (arg == "--exclusive") {
      request.exclusive = &value(arg);
    } else if (arg == "--multipass") {
      request.multipass = true;
    } else if (arg == "--load") {
      request.load = value(arg);
    } else if (arg == "--save") {
      request.save = value(arg);
    } else if (arg.rfind("--", 0) == 0) {
      throw UsageError("unknown option '" + arg + "'");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() < 2) throw UsageError("KIND and CODEC are required");
  request.kind = positional[0];
  request.codec = positional[1];
  request.candidates.assign(positional.begin() + 2, positional.end());
  if (request.multipass && request.kind != "encoder") {
    throw UsageError("--multipass applies to encoder policies only");
  }
  return request;
}

int AnswerRequest(const Request& request) {
  PolicyPtr policy = CreatePolicy(request.kind);
  if (!request.load.empty()) {
    LoadSettings(*policy, request.load);
  }
  for (const std::string& name : request.disabled) {
    policy->SetImplementationDisabled(request.codec, name, true);
  }
  if (request.exclusive != nullptr) {
    policy->SetExclusiveImplementation(request.codec, *request.exclusive, true);
  }

  std::cout << "Policy order for " << request.codec << ": "
            << Join(policy->GetImplementationListOrder(request.codec)) << "\n";
  std::cout << "Candidates: " << Join(request.candidates) << "\n";
  Zeltra::Core::Property settings;
  const bool isEncoder = request.kind == "encoder";
  if (isEncoder) {
    settings.SetChild(IFormatCodec::TAG_MULTIPASS_ENCODING)
        .SetString(request.multipass ? "multi_pass" : IFormatCodec::TAG_ONE_PASS_MODE);
  }
  PrintTrialOrder(Zeltra::Proc::ExplainSelection(*policy, request.codec, request.candidates,
                                                 isEncoder ? &settings : nullptr));

  if (!request.save.empty()) {
    SaveSettings(*policy, request.save);
    std::cout << "Saved the settings to " << request.save << "\n";
  }
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty()) return PlayOneRequest();
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
      std::cout << kUsage;
      return EXIT_SUCCESS;
    }
    if (args.size() == 1 && args[0] == "--names") return ListNames();
    if (args.size() == 1 && args[0] == "--version") {
      std::cout << "zeltra_example_host " << ZELTRA_POLICY_VERSION << "\n";
      return EXIT_SUCCESS;
    }
    return AnswerRequest(ParseRequest(args));
  } catch (const UsageError& error) {
    std::cerr << "zeltra_example_host: " << error.what() << "\n\n" << kUsage;
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "zeltra_example_host: " << error.what() << "\n";
    return 1;
  }
}

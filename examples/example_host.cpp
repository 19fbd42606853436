// An example host: plays one request from start to end, step by step. A
// decoder policy, the CUDA H.264 decoder disabled, three candidates sorted
// and filtered, the settings saved to a file and restored into a fresh
// policy, and why each candidate was kept or dropped.
//
// For the caller's own candidates and settings files there is the settings
// tool: zeltra-policy explain decoder|encoder CODEC CANDIDATE...
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <core/AtomicFileOutput.h>
#include <core/FileStreams.h>
#include <core/Property.h>
#include <core/PropertySerializer.h>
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

const char* const kUsage =
    "usage: zeltra_example_host             play one request from start to end\n"
    "       zeltra_example_host --version   print the library's version\n"
    "\n"
    "To see in which order your own candidates will be tried, run\n"
    "  zeltra-policy explain decoder|encoder CODEC CANDIDATE... [--settings FILE]\n";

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

// Merges the settings saved at `path`, which this program wrote a moment
// ago, into `policy`. (zeltra-policy reads and checks files of unknown
// origin whole before it applies them.)
void LoadSettings(PolicyDefault& policy, const std::string& path) {
  policy.Deserialize(new Zeltra::Core::FileDataInput(path));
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

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return EXIT_SUCCESS;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "zeltra_example_host " << ZELTRA_POLICY_VERSION << "\n";
    return EXIT_SUCCESS;
  }
  if (!args.empty()) {
    std::cerr << "zeltra_example_host: unknown argument '" << args[0] << "'\n\n" << kUsage;
    return 2;
  }
  try {
    return PlayOneRequest();
  } catch (const std::exception& error) {
    std::cerr << "zeltra_example_host: " << error.what() << "\n";
    return EXIT_FAILURE;
  }
}

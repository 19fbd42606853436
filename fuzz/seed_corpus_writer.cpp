// Writes the fuzzer's seed corpus: what Serialize writes for a few policies
// that between them use every part of the settings tree; or, with
// --at-the-limit, settings files that fill the settings-file limit with one
// shape each, entries ascending (bench/LimitInputs.h), for the run of the
// largest inputs. Those are made anew for each run, not kept. Deserialize
// applies entries in the stream's order, each into a sorted table, so a
// descending file at the limit costs minutes by design; the programs, which
// sort the entries first, are measured on both orders by the input-limits
// benchmark.
//
//   zeltra_fuzz_seed_writer DIRECTORY
//   zeltra_fuzz_seed_writer --at-the-limit DIRECTORY
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <core/AtomicFileOutput.h>
#include <proc/PolicyDefault.h>

#include "LimitInputs.h"

namespace {

using Zeltra::Conf::IFormatCodec;
using Zeltra::Conf::IFormatCodecVideo;
using Zeltra::Proc::PolicyDefault;

struct Seed {
  const char* file;
  std::function<boost::intrusive_ptr<PolicyDefault>()> make;
};

const std::vector<Seed> kSeeds = {
    {"empty.settings", [] { return PolicyDefault::CreateMuxerPolicy(); }},
    {"one-disabled-decoder.settings",
     [] {
       auto policy = PolicyDefault::CreateDecoderPolicy();
       policy->SetImplementationDisabled(IFormatCodecVideo::CODEC_ID_H264,
                                         IFormatCodecVideo::DECODER_CUDA_H264_IMPL, true);
       return policy;
     }},
    {"orders-and-disabled-sets.settings",
     [] {
       auto policy = PolicyDefault::CreateEncoderPolicy();
       policy->SetImplementationListOrder(
           IFormatCodecVideo::CODEC_ID_H264,
           {IFormatCodecVideo::ENCODER_NVENC_H264_IMPL, IFormatCodec::ENCODER_FFMPEG_IMPL,
            IFormatCodecVideo::ENCODER_NVENC_H264_IMPL, ""});
       policy->SetImplementationListOrder(IFormatCodecVideo::CODEC_ID_MPEG2VIDEO, {});
       policy->SetImplementationDisabled(IFormatCodecVideo::CODEC_ID_H264,
                                         IFormatCodecVideo::ENCODER_CUDA_H264_IMPL, true);
       policy->SetImplementationDisabled(IFormatCodecVideo::CODEC_ID_H264,
                                         IFormatCodecVideo::ENCODER_IM_HW_H264_IMPL, true);
       policy->SetImplementationDisabled("emptied", "x", true);
       policy->SetImplementationDisabled("emptied", "x", false);
       return policy;
     }},
    {"odd-strings.settings",
     [] {
       // Bytes outside ASCII, NUL, a name of more than 127 bytes (a
       // two-byte length) and more than 127 codec ids (a two-byte count).
       auto policy = PolicyDefault::CreateParserPolicy();
       policy->SetImplementationListOrder(std::string("nul\0inside", 10),
                                          {"\xC3\xA9t\xC3\xA9", std::string(300, 'n')});
       policy->SetImplementationDisabled("", "", true);
       for (int i = 0; i < 130; ++i) {
         policy->SetImplementationDisabled("codec" + std::to_string(i), "name", true);
       }
       return policy;
     }},
};

using Output = boost::intrusive_ptr<Zeltra::Core::AtomicFileOutput>;

// Each seed replaces its file whole, or leaves it as it was.
void WriteSeed(const std::string& path, const std::function<void(const Output&)>& write) {
  const Output output(new Zeltra::Core::AtomicFileOutput(path));
  write(output);
  output->Commit();
}

void WriteSeedsAtTheLimit(const std::string& directory) {
  int number = 0;
  for (const Zeltra::Bench::SettingsShape& shape : Zeltra::Bench::kSettingsShapes) {
    const std::string bytes = Zeltra::Bench::SettingsAtTheLimit(shape, false);
    WriteSeed(directory + "/at-the-limit-" + std::to_string(++number) + ".settings",
              [&](const Output& output) { output->Write(bytes.data(), bytes.size()); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool atTheLimit = argc == 3 && std::string(argv[1]) == "--at-the-limit";
  if (argc != 2 && !atTheLimit) {
    std::fprintf(stderr, "usage: %s [--at-the-limit] DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string directory = argv[argc - 1];
  try {
    if (atTheLimit) {
      WriteSeedsAtTheLimit(directory);
      return 0;
    }
    for (const Seed& seed : kSeeds) {
      WriteSeed(directory + "/" + seed.file,
                [&](const Output& output) { seed.make()->Serialize(output); });
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

// A host built against the installed package only. It creates a decoder
// policy, sorts and filters its H.264 candidates and checks the trial order;
// it also reaches the policy through its interfaces and catches a host
// library exception, which both need the libraries' type information.
// Prints "consumer ok" and exits 0, or names the first mismatch and exits 1.
#include <iostream>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <core/IRefCountable.h>
#include <core/MemoryStreams.h>
#include <core/PropertySerializer.h>
#include <proc/IPolicyEx.h>
#include <proc/PolicyDefault.h>

namespace {

using Zeltra::Conf::IFormatCodec;
using Zeltra::Conf::IFormatCodecVideo;
using Names = std::vector<std::string>;

bool Expect(bool condition, const char* what) {
  if (!condition) {
    std::cerr << "consumer: " << what << "\n";
  }
  return condition;
}

bool ThrowsSerializationError(Zeltra::Proc::IPolicyEx& policy) {
  try {
    policy.Deserialize(new Zeltra::Core::MemoryDataInput("not a settings stream"));
  } catch (const Zeltra::Core::SerializationError&) {
    return true;
  }
  return false;
}

}  // namespace

int main() {
  const std::string& h264 = IFormatCodecVideo::CODEC_ID_H264;
  boost::intrusive_ptr<Zeltra::Proc::PolicyDefault> policy =
      Zeltra::Proc::PolicyDefault::CreateDecoderPolicy();
  policy->SetImplementationDisabled(h264, IFormatCodecVideo::DECODER_CUDA_H264_IMPL, true);

  Names candidates = {IFormatCodecVideo::DECODER_CUDA_H264_IMPL, IFormatCodec::DECODER_FFMPEG_IMPL,
                      IFormatCodecVideo::DECODER_IM_SW_H264_IMPL};
  policy->SortImplementationList(h264, candidates);
  const Names sorted = candidates;
  policy->FilterDisabledImplementations(h264, candidates);

  boost::intrusive_ptr<Zeltra::IRefCountable> counted(policy.get());
  auto* extended = dynamic_cast<Zeltra::Proc::IPolicyEx*>(counted.get());

  const bool ok =
      Expect(sorted == Names{IFormatCodec::DECODER_FFMPEG_IMPL,
                             IFormatCodecVideo::DECODER_IM_SW_H264_IMPL,
                             IFormatCodecVideo::DECODER_CUDA_H264_IMPL},
             "SortImplementationList did not follow the default H.264 order") &&
      Expect(candidates == Names{IFormatCodec::DECODER_FFMPEG_IMPL,
                                 IFormatCodecVideo::DECODER_IM_SW_H264_IMPL},
             "FilterDisabledImplementations kept the disabled CUDA decoder") &&
      Expect(extended != nullptr, "dynamic_cast from IRefCountable to IPolicyEx failed") &&
      Expect(policy->GetRefCount() == 2, "the interface pointer did not share the count") &&
      Expect(extended != nullptr && ThrowsSerializationError(*extended),
             "a malformed stream did not raise Zeltra::Core::SerializationError");
  if (!ok) {
    return 1;
  }
  std::cout << "consumer ok\n";
  return 0;
}

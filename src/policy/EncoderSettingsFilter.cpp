#include <algorithm>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <proc/PolicyDefault.h>

namespace Zeltra {
namespace Proc {

void PolicyDefault::FilterImplementationsByEncoderSettings(const std::string& codecId,
                                                           std::vector<std::string>& list,
                                                           const Core::Property& settings) const {
  using Conf::IFormatCodec;
  using Conf::IFormatCodecVideo;

  if (codecId != IFormatCodecVideo::CODEC_ID_H264 ||
      !settings.ChildExists(IFormatCodec::TAG_MULTIPASS_ENCODING) ||
      settings[IFormatCodec::TAG_MULTIPASS_ENCODING].GetString() ==
          IFormatCodec::TAG_ONE_PASS_MODE) {
    return;
  }
  // The H.264 encoders that cannot serve a multi-pass request, one copy each.
  for (const std::string* encoder :
       {&IFormatCodecVideo::ENCODER_NVENC_H264_IMPL, &IFormatCodecVideo::ENCODER_CUDA_H264_IMPL,
        &IFormatCodecVideo::ENCODER_IM_HW_H264_IMPL}) {
    const auto found = std::find(list.begin(), list.end(), *encoder);
    if (found != list.end()) {
      list.erase(found);
    }
  }
  if (list.empty()) {
    list.push_back(IFormatCodec::ENCODER_FFMPEG_IMPL);
  }
}

}  // namespace Proc
}  // namespace Zeltra

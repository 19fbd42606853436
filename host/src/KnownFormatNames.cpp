#include <conf/KnownFormatNames.h>

#include <algorithm>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>

namespace Zeltra {
namespace Conf {

// Each list is made on its first use and never destroyed: no destructor of
// it runs at exit, and a static object of a program that asks for it while
// being destroyed at exit still finds it.

const std::vector<std::string>& KnownCodecIds() {
  static const std::vector<std::string>& ids = *new std::vector<std::string>{
      IFormatCodecVideo::CODEC_ID_H264, IFormatCodecVideo::CODEC_ID_MPEG1VIDEO,
      IFormatCodecVideo::CODEC_ID_MPEG2VIDEO, IFormatCodecVideo::CODEC_ID_VC1,
      IFormatCodecVideo::CODEC_ID_WMV3};
  return ids;
}

const std::vector<std::string>& KnownDecoderNames() {
  static const std::vector<std::string>& names = *new std::vector<std::string>{
      IFormatCodec::DECODER_FFMPEG_IMPL,           IFormatCodecVideo::DECODER_IM_HW_H264_IMPL,
      IFormatCodecVideo::DECODER_IM_SW_H264_IMPL,  IFormatCodecVideo::DECODER_CUDA_H264_IMPL,
      IFormatCodecVideo::DECODER_IM_HW_MPEG2_IMPL, IFormatCodecVideo::DECODER_IM_SW_MPEG2_IMPL,
      IFormatCodecVideo::DECODER_CUDA_MPEG2_IMPL,  IFormatCodecVideo::DECODER_CUDA_VC1_IMPL,
      IFormatCodecVideo::DECODER_CUDA_WMV3_IMPL};
  return names;
}

const std::vector<std::string>& KnownEncoderNames() {
  static const std::vector<std::string>& names = *new std::vector<std::string>{
      IFormatCodec::ENCODER_FFMPEG_IMPL,          IFormatCodecVideo::ENCODER_IM_HW_H264_IMPL,
      IFormatCodecVideo::ENCODER_IM_SW_H264_IMPL, IFormatCodecVideo::ENCODER_CUDA_H264_IMPL,
      IFormatCodecVideo::ENCODER_NVENC_H264_IMPL, IFormatCodecVideo::ENCODER_IM_HW_MPEG2_IMPL,
      IFormatCodecVideo::ENCODER_IM_SW_MPEG2_IMPL};
  return names;
}

bool IsKnownImplementationName(const std::string& name) {
  const auto contains = [&name](const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  return contains(KnownDecoderNames()) || contains(KnownEncoderNames());
}

}  // namespace Conf
}  // namespace Zeltra

/// \class Zeltra::Conf::IFormatCodecVideo
/// Video constants of the format configuration library: codec ids and the
/// names of the video decoder and encoder implementations.
///
/// The values are fixed strings, initialised before main() runs; no two codec
/// ids are the same string. KnownFormatNames.h lists them all.
#ifndef ZELTRA_CONF_IFORMATCODECVIDEO_H
#define ZELTRA_CONF_IFORMATCODECVIDEO_H

#include <string>

#include <core/HostExport.h>

namespace Zeltra {
namespace Conf {

class ZELTRA_HOST_API IFormatCodecVideo {
 public:
  /// A video codec id.
  ///@{
  static const std::string CODEC_ID_H264;
  static const std::string CODEC_ID_MPEG1VIDEO;
  static const std::string CODEC_ID_MPEG2VIDEO;
  static const std::string CODEC_ID_VC1;
  static const std::string CODEC_ID_WMV3;
  ///@}

  /// Name of a video decoder implementation.
  ///@{
  static const std::string DECODER_IM_HW_H264_IMPL;
  static const std::string DECODER_IM_SW_H264_IMPL;
  static const std::string DECODER_CUDA_H264_IMPL;
  static const std::string DECODER_IM_HW_MPEG2_IMPL;
  static const std::string DECODER_IM_SW_MPEG2_IMPL;
  static const std::string DECODER_CUDA_MPEG2_IMPL;
  static const std::string DECODER_CUDA_VC1_IMPL;
  static const std::string DECODER_CUDA_WMV3_IMPL;
  ///@}

  /// Name of a video encoder implementation.
  ///@{
  static const std::string ENCODER_IM_HW_H264_IMPL;
  static const std::string ENCODER_IM_SW_H264_IMPL;
  static const std::string ENCODER_CUDA_H264_IMPL;
  static const std::string ENCODER_NVENC_H264_IMPL;
  static const std::string ENCODER_IM_HW_MPEG2_IMPL;
  static const std::string ENCODER_IM_SW_MPEG2_IMPL;
  ///@}

  IFormatCodecVideo() = delete;
};

}  // namespace Conf
}  // namespace Zeltra

#endif  // ZELTRA_CONF_IFORMATCODECVIDEO_H

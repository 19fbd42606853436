#include "DefaultOrders.h"

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>

namespace Zeltra {
namespace Proc {

using Conf::IFormatCodec;
using Conf::IFormatCodecVideo;

// Rows are stored by look-up-or-create and assignment, so a codec id that two
// constants shared would keep the later row.

OrderTable BuildDecoderDefaultOrders() {
  OrderTable orders;
  orders[IFormatCodecVideo::CODEC_ID_H264] = {
      IFormatCodec::DECODER_FFMPEG_IMPL, IFormatCodecVideo::DECODER_IM_HW_H264_IMPL,
      IFormatCodecVideo::DECODER_IM_SW_H264_IMPL, IFormatCodecVideo::DECODER_CUDA_H264_IMPL};
  // MPEG-1 video is served by the H.264 IM decoders; there is no CUDA one.
  orders[IFormatCodecVideo::CODEC_ID_MPEG1VIDEO] = {IFormatCodec::DECODER_FFMPEG_IMPL,
                                                    IFormatCodecVideo::DECODER_IM_HW_H264_IMPL,
                                                    IFormatCodecVideo::DECODER_IM_SW_H264_IMPL};
  orders[IFormatCodecVideo::CODEC_ID_MPEG2VIDEO] = {
      IFormatCodec::DECODER_FFMPEG_IMPL, IFormatCodecVideo::DECODER_IM_HW_MPEG2_IMPL,
      IFormatCodecVideo::DECODER_IM_SW_MPEG2_IMPL, IFormatCodecVideo::DECODER_CUDA_MPEG2_IMPL};
  orders[IFormatCodecVideo::CODEC_ID_VC1] = {IFormatCodec::DECODER_FFMPEG_IMPL,
                                             IFormatCodecVideo::DECODER_CUDA_VC1_IMPL};
  orders[IFormatCodecVideo::CODEC_ID_WMV3] = {IFormatCodec::DECODER_FFMPEG_IMPL,
                                              IFormatCodecVideo::DECODER_CUDA_WMV3_IMPL};
  return orders;
}

OrderTable BuildEncoderDefaultOrders() {
  OrderTable orders;
  orders[IFormatCodecVideo::CODEC_ID_H264] = {
      IFormatCodecVideo::ENCODER_IM_HW_H264_IMPL, IFormatCodecVideo::ENCODER_NVENC_H264_IMPL,
      IFormatCodecVideo::ENCODER_CUDA_H264_IMPL, IFormatCodec::ENCODER_FFMPEG_IMPL,
      IFormatCodecVideo::ENCODER_IM_SW_H264_IMPL};
  orders[IFormatCodecVideo::CODEC_ID_MPEG2VIDEO] = {IFormatCodecVideo::ENCODER_IM_HW_MPEG2_IMPL,
                                                    IFormatCodec::ENCODER_FFMPEG_IMPL,
                                                    IFormatCodecVideo::ENCODER_IM_SW_MPEG2_IMPL};
  return orders;
}

}  // namespace Proc
}  // namespace Zeltra

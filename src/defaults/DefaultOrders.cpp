#include "DefaultOrders.h"

#include <initializer_list>
#include <string>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>

namespace Zeltra {
namespace Proc {
namespace {

// A list of `names`, each copied once into storage of exactly their number.
// (A braced list of strings would copy every name twice: into the
// initializer list, then out of it.)
ImplementationList ListOf(std::initializer_list<const std::string*> names) {
  ImplementationList list;
  list.reserve(names.size());
  for (const std::string* name : names) {
    list.push_back(*name);
  }
  return list;
}

}  // namespace

using Conf::IFormatCodec;
using Conf::IFormatCodecVideo;

// Each table is sized for its rows up front. Rows are stored by
// look-up-or-create and assignment, so a codec id that two constants shared
// would keep the later row.

OrderTable BuildDecoderDefaultOrders() {
  OrderTable orders;
  orders.reserve(5);
  orders[IFormatCodecVideo::CODEC_ID_H264] = ListOf(
      {&IFormatCodec::DECODER_FFMPEG_IMPL, &IFormatCodecVideo::DECODER_IM_HW_H264_IMPL,
       &IFormatCodecVideo::DECODER_IM_SW_H264_IMPL, &IFormatCodecVideo::DECODER_CUDA_H264_IMPL});
  // MPEG-1 video is served by the H.264 IM decoders; there is no CUDA one.
  orders[IFormatCodecVideo::CODEC_ID_MPEG1VIDEO] =
      ListOf({&IFormatCodec::DECODER_FFMPEG_IMPL, &IFormatCodecVideo::DECODER_IM_HW_H264_IMPL,
              &IFormatCodecVideo::DECODER_IM_SW_H264_IMPL});
  orders[IFormatCodecVideo::CODEC_ID_MPEG2VIDEO] = ListOf(
      {&IFormatCodec::DECODER_FFMPEG_IMPL, &IFormatCodecVideo::DECODER_IM_HW_MPEG2_IMPL,
       &IFormatCodecVideo::DECODER_IM_SW_MPEG2_IMPL, &IFormatCodecVideo::DECODER_CUDA_MPEG2_IMPL});
  orders[IFormatCodecVideo::CODEC_ID_VC1] =
      ListOf({&IFormatCodec::DECODER_FFMPEG_IMPL, &IFormatCodecVideo::DECODER_CUDA_VC1_IMPL});
  orders[IFormatCodecVideo::CODEC_ID_WMV3] =
      ListOf({&IFormatCodec::DECODER_FFMPEG_IMPL, &IFormatCodecVideo::DECODER_CUDA_WMV3_IMPL});
  return orders;
}

OrderTable BuildEncoderDefaultOrders() {
  OrderTable orders;
  orders.reserve(2);
  orders[IFormatCodecVideo::CODEC_ID_H264] = ListOf(
      {&IFormatCodecVideo::ENCODER_IM_HW_H264_IMPL, &IFormatCodecVideo::ENCODER_NVENC_H264_IMPL,
       &IFormatCodecVideo::ENCODER_CUDA_H264_IMPL, &IFormatCodec::ENCODER_FFMPEG_IMPL,
       &IFormatCodecVideo::ENCODER_IM_SW_H264_IMPL});
  orders[IFormatCodecVideo::CODEC_ID_MPEG2VIDEO] =
      ListOf({&IFormatCodecVideo::ENCODER_IM_HW_MPEG2_IMPL, &IFormatCodec::ENCODER_FFMPEG_IMPL,
              &IFormatCodecVideo::ENCODER_IM_SW_MPEG2_IMPL});
  return orders;
}

}  // namespace Proc
}  // namespace Zeltra

// Values of the format configuration constants. They are plain identifiers,
// stable across releases, because saved settings hold them.
#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>

// The interface declares these constants as std::string objects, so each
// one is constructed when the library is loaded and destroyed at exit; it is
// the one place of the shipped libraries that runs code at load, and the
// load-time warnings are off for it alone.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wglobal-constructors"
#pragma clang diagnostic ignored "-Wexit-time-destructors"
#endif

namespace Zeltra {
namespace Conf {

const std::string IFormatCodec::DECODER_FFMPEG_IMPL = "decoder.ffmpeg";
const std::string IFormatCodec::ENCODER_FFMPEG_IMPL = "encoder.ffmpeg";
const std::string IFormatCodec::TAG_MULTIPASS_ENCODING = "multipass_encoding";
const std::string IFormatCodec::TAG_ONE_PASS_MODE = "one_pass";

const std::string IFormatCodecVideo::CODEC_ID_H264 = "h264";
const std::string IFormatCodecVideo::CODEC_ID_MPEG1VIDEO = "mpeg1video";
const std::string IFormatCodecVideo::CODEC_ID_MPEG2VIDEO = "mpeg2video";
const std::string IFormatCodecVideo::CODEC_ID_VC1 = "vc1";
const std::string IFormatCodecVideo::CODEC_ID_WMV3 = "wmv3";

const std::string IFormatCodecVideo::DECODER_IM_HW_H264_IMPL = "decoder.im_hw.h264";
const std::string IFormatCodecVideo::DECODER_IM_SW_H264_IMPL = "decoder.im_sw.h264";
const std::string IFormatCodecVideo::DECODER_CUDA_H264_IMPL = "decoder.cuda.h264";
const std::string IFormatCodecVideo::DECODER_IM_HW_MPEG2_IMPL = "decoder.im_hw.mpeg2";
const std::string IFormatCodecVideo::DECODER_IM_SW_MPEG2_IMPL = "decoder.im_sw.mpeg2";
const std::string IFormatCodecVideo::DECODER_CUDA_MPEG2_IMPL = "decoder.cuda.mpeg2";
const std::string IFormatCodecVideo::DECODER_CUDA_VC1_IMPL = "decoder.cuda.vc1";
const std::string IFormatCodecVideo::DECODER_CUDA_WMV3_IMPL = "decoder.cuda.wmv3";

const std::string IFormatCodecVideo::ENCODER_IM_HW_H264_IMPL = "encoder.im_hw.h264";
const std::string IFormatCodecVideo::ENCODER_IM_SW_H264_IMPL = "encoder.im_sw.h264";
const std::string IFormatCodecVideo::ENCODER_CUDA_H264_IMPL = "encoder.cuda.h264";
const std::string IFormatCodecVideo::ENCODER_NVENC_H264_IMPL = "encoder.nvenc.h264";
const std::string IFormatCodecVideo::ENCODER_IM_HW_MPEG2_IMPL = "encoder.im_hw.mpeg2";
const std::string IFormatCodecVideo::ENCODER_IM_SW_MPEG2_IMPL = "encoder.im_sw.mpeg2";

}  // namespace Conf
}  // namespace Zeltra

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The default implementation orders as rows of format configuration
// constants: the one statement of them. The decoder and encoder factories
// build their tables from these rows, and whatever else needs the same
// orders (the benchmarks' floors) reads them here as well.
//
//   for (const DefaultOrderRow& row : kDecoderDefaultRows) {
//     for (const std::string* name : row.m_names) {
//       // *row.m_codecId, *name
//     }
//   }
//
// A row holds the addresses of the constants, not their values: the rows are
// constant data that need no code to run when the library is loaded, and the
// constants are read only when a row is.
//
// A new codec id with a default order takes its constant, its entry in
// Zeltra::Conf::KnownCodecIds(), its row here and its row in the factories'
// test.
#ifndef ZELTRA_SRC_DEFAULTS_DEFAULTORDERROWS_H
#define ZELTRA_SRC_DEFAULTS_DEFAULTORDERROWS_H

#include <initializer_list>
#include <string>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>

namespace Zeltra {
namespace Proc {

// One codec id and its implementation names in trial order, the first first.
struct DefaultOrderRow {
  const std::string* m_codecId;
  std::initializer_list<const std::string*> m_names;
};

// The rows of CreateDecoderPolicy, in the order they are stored.
constexpr std::initializer_list<DefaultOrderRow> kDecoderDefaultRows = {
    {&Conf::IFormatCodecVideo::CODEC_ID_H264,
     {&Conf::IFormatCodec::DECODER_FFMPEG_IMPL, &Conf::IFormatCodecVideo::DECODER_IM_HW_H264_IMPL,
      &Conf::IFormatCodecVideo::DECODER_IM_SW_H264_IMPL,
      &Conf::IFormatCodecVideo::DECODER_CUDA_H264_IMPL}},
    // MPEG-1 video is served by the H.264 IM decoders; there is no CUDA one.
    {&Conf::IFormatCodecVideo::CODEC_ID_MPEG1VIDEO,
     {&Conf::IFormatCodec::DECODER_FFMPEG_IMPL, &Conf::IFormatCodecVideo::DECODER_IM_HW_H264_IMPL,
      &Conf::IFormatCodecVideo::DECODER_IM_SW_H264_IMPL}},
    {&Conf::IFormatCodecVideo::CODEC_ID_MPEG2VIDEO,
     {&Conf::IFormatCodec::DECODER_FFMPEG_IMPL, &Conf::IFormatCodecVideo::DECODER_IM_HW_MPEG2_IMPL,
      &Conf::IFormatCodecVideo::DECODER_IM_SW_MPEG2_IMPL,
      &Conf::IFormatCodecVideo::DECODER_CUDA_MPEG2_IMPL}},
    {&Conf::IFormatCodecVideo::CODEC_ID_VC1,
     {&Conf::IFormatCodec::DECODER_FFMPEG_IMPL, &Conf::IFormatCodecVideo::DECODER_CUDA_VC1_IMPL}},
    {&Conf::IFormatCodecVideo::CODEC_ID_WMV3,
     {&Conf::IFormatCodec::DECODER_FFMPEG_IMPL, &Conf::IFormatCodecVideo::DECODER_CUDA_WMV3_IMPL}},
};

// The rows of CreateEncoderPolicy, in the order they are stored.
constexpr std::initializer_list<DefaultOrderRow> kEncoderDefaultRows = {
    {&Conf::IFormatCodecVideo::CODEC_ID_H264,
     {&Conf::IFormatCodecVideo::ENCODER_IM_HW_H264_IMPL,
      &Conf::IFormatCodecVideo::ENCODER_NVENC_H264_IMPL,
      &Conf::IFormatCodecVideo::ENCODER_CUDA_H264_IMPL, &Conf::IFormatCodec::ENCODER_FFMPEG_IMPL,
      &Conf::IFormatCodecVideo::ENCODER_IM_SW_H264_IMPL}},
    {&Conf::IFormatCodecVideo::CODEC_ID_MPEG2VIDEO,
     {&Conf::IFormatCodecVideo::ENCODER_IM_HW_MPEG2_IMPL, &Conf::IFormatCodec::ENCODER_FFMPEG_IMPL,
      &Conf::IFormatCodecVideo::ENCODER_IM_SW_MPEG2_IMPL}},
};

}  // namespace Proc
}  // namespace Zeltra

#endif  // ZELTRA_SRC_DEFAULTS_DEFAULTORDERROWS_H

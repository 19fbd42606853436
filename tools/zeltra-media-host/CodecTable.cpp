#include "CodecTable.h"

#include <algorithm>
#include <array>
#include <utility>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>

namespace Zeltra {
namespace MediaHost {
namespace {

using Conf::IFormatCodec;
using Conf::IFormatCodecVideo;

const std::array<std::pair<AVCodecID, const std::string*>, 5> kCodecIds = {{
    {AV_CODEC_ID_H264, &IFormatCodecVideo::CODEC_ID_H264},
    {AV_CODEC_ID_MPEG1VIDEO, &IFormatCodecVideo::CODEC_ID_MPEG1VIDEO},
    {AV_CODEC_ID_MPEG2VIDEO, &IFormatCodecVideo::CODEC_ID_MPEG2VIDEO},
    {AV_CODEC_ID_VC1, &IFormatCodecVideo::CODEC_ID_VC1},
    {AV_CODEC_ID_WMV3, &IFormatCodecVideo::CODEC_ID_WMV3},
}};

}  // namespace

const char* KindName(CodecKind kind) noexcept {
  return kind == CodecKind::kDecoder ? "decoder" : "encoder";
}

const std::vector<CodecMapping>& CodecMappings() {
  constexpr CodecKind kDecoder = CodecKind::kDecoder;
  constexpr CodecKind kEncoder = CodecKind::kEncoder;
  // mpeg1_cuvid has no row: the policy names no CUDA MPEG-1 decoder.
  static const std::vector<CodecMapping> rows = {
      {kDecoder, &IFormatCodecVideo::CODEC_ID_H264, "h264", &IFormatCodec::DECODER_FFMPEG_IMPL},
      {kDecoder, &IFormatCodecVideo::CODEC_ID_H264, "h264_cuvid",
       &IFormatCodecVideo::DECODER_CUDA_H264_IMPL},
      {kDecoder, &IFormatCodecVideo::CODEC_ID_MPEG1VIDEO, "mpeg1video",
       &IFormatCodec::DECODER_FFMPEG_IMPL},
      {kDecoder, &IFormatCodecVideo::CODEC_ID_MPEG2VIDEO, "mpeg2video",
       &IFormatCodec::DECODER_FFMPEG_IMPL},
      {kDecoder, &IFormatCodecVideo::CODEC_ID_MPEG2VIDEO, "mpegvideo",
       &IFormatCodec::DECODER_FFMPEG_IMPL},
      {kDecoder, &IFormatCodecVideo::CODEC_ID_MPEG2VIDEO, "mpeg2_cuvid",
       &IFormatCodecVideo::DECODER_CUDA_MPEG2_IMPL},
      {kDecoder, &IFormatCodecVideo::CODEC_ID_VC1, "vc1", &IFormatCodec::DECODER_FFMPEG_IMPL},
      {kDecoder, &IFormatCodecVideo::CODEC_ID_VC1, "vc1_cuvid",
       &IFormatCodecVideo::DECODER_CUDA_VC1_IMPL},
      {kDecoder, &IFormatCodecVideo::CODEC_ID_WMV3, "wmv3", &IFormatCodec::DECODER_FFMPEG_IMPL},
      {kEncoder, &IFormatCodecVideo::CODEC_ID_H264, "libx264", &IFormatCodec::ENCODER_FFMPEG_IMPL},
      {kEncoder, &IFormatCodecVideo::CODEC_ID_H264, "h264_nvenc",
       &IFormatCodecVideo::ENCODER_NVENC_H264_IMPL},
      {kEncoder, &IFormatCodecVideo::CODEC_ID_MPEG1VIDEO, "mpeg1video",
       &IFormatCodec::ENCODER_FFMPEG_IMPL},
      {kEncoder, &IFormatCodecVideo::CODEC_ID_MPEG2VIDEO, "mpeg2video",
       &IFormatCodec::ENCODER_FFMPEG_IMPL},
  };
  return rows;
}

const std::string* PolicyCodecId(AVCodecID id) noexcept {
  const auto* const found = std::find_if(kCodecIds.begin(), kCodecIds.end(),
                                         [id](const auto& entry) { return entry.first == id; });
  return found == kCodecIds.end() ? nullptr : found->second;
}

AVCodecID LibavcodecId(const std::string& codecId) noexcept {
  const auto* const found =
      std::find_if(kCodecIds.begin(), kCodecIds.end(),
                   [&codecId](const auto& entry) { return *entry.second == codecId; });
  return found == kCodecIds.end() ? AV_CODEC_ID_NONE : found->first;
}

}  // namespace MediaHost
}  // namespace Zeltra

#include "CodecTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>

#include "ImplementationNames.h"

extern "C" {
#include <libavcodec/codec_desc.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

using Conf::IFormatCodec;
using Conf::IFormatCodecVideo;

// Where the library defines a name for a codec of libavcodec's.
struct LibraryName {
  CodecKind m_kind;
  const char* m_libavcodecName;         // AVCodec::name
  const std::string* m_implementation;  // the policy's implementation name
};

const std::array<LibraryName, 5> kLibraryNames = {{
    {CodecKind::kDecoder, "h264_cuvid", &IFormatCodecVideo::DECODER_CUDA_H264_IMPL},
    {CodecKind::kDecoder, "mpeg2_cuvid", &IFormatCodecVideo::DECODER_CUDA_MPEG2_IMPL},
    {CodecKind::kDecoder, "vc1_cuvid", &IFormatCodecVideo::DECODER_CUDA_VC1_IMPL},
    {CodecKind::kEncoder, "libx264", &IFormatCodec::ENCODER_FFMPEG_IMPL},
    {CodecKind::kEncoder, "h264_nvenc", &IFormatCodecVideo::ENCODER_NVENC_H264_IMPL},
}};

// Hardware codecs for which libavcodec names no wrapper, with their family.
const std::array<std::pair<const char*, const char*>, 1> kUnnamedWrappers = {{
    {"h264_omx", "omx"},
}};

// The codecs that `encode` can make from its test pattern and mux into the
// containers it writes.
const std::array<AVCodecID, 7> kEncodableCodecs = {
    AV_CODEC_ID_H264,       AV_CODEC_ID_HEVC,       AV_CODEC_ID_VP9,   AV_CODEC_ID_AV1,
    AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG4,
};

// The outside library or hardware family behind `codec`; empty for FFmpeg's
// own codecs.
std::string Family(const AVCodec& codec) {
  if (codec.wrapper_name != nullptr) {
    return std::strcmp(codec.wrapper_name, "cuvid") == 0 ? "cuda" : codec.wrapper_name;
  }
  const auto* const unnamed =
      std::find_if(kUnnamedWrappers.begin(), kUnnamedWrappers.end(),
                   [&](const auto& row) { return std::strcmp(row.first, codec.name) == 0; });
  if (unnamed != kUnnamedWrappers.end()) {
    return unnamed->second;
  }
  if ((codec.capabilities & AV_CODEC_CAP_HARDWARE) != 0) {
    const char* const underscore = std::strrchr(codec.name, '_');
    return underscore != nullptr ? underscore + 1 : codec.name;
  }
  return {};
}

bool HasEncoder(AVCodecID id) {
  void* iteration = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&iteration)) {
    if (codec->id == id && av_codec_is_encoder(codec) != 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

const char* KindName(CodecKind kind) noexcept {
  return kind == CodecKind::kDecoder ? "decoder" : "encoder";
}

bool IsHardwareCodec(const AVCodec& codec) {
  static const std::array<const char*, 15> kHardwareFamilies = {
      "amf", "cuda", "d3d11va", "dxva2",   "mediacodec", "mf",    "mmal",        "nvenc",
      "omx", "qsv",  "rkmpp",   "v4l2m2m", "vaapi",      "vdpau", "videotoolbox"};
  if ((codec.capabilities & AV_CODEC_CAP_HARDWARE) != 0) {
    return true;
  }
  const std::string family = Family(codec);
  return std::any_of(kHardwareFamilies.begin(), kHardwareFamilies.end(),
                     [&family](const char* name) { return family == name; });
}

std::string ImplementationName(CodecKind kind, const AVCodec& codec) {
  const auto* const own =
      std::find_if(kLibraryNames.begin(), kLibraryNames.end(), [&](const LibraryName& row) {
        return row.m_kind == kind && std::strcmp(row.m_libavcodecName, codec.name) == 0;
      });
  if (own != kLibraryNames.end()) {
    return *own->m_implementation;
  }
  const std::string family = Family(codec);
  if (family.empty()) {
    return kind == CodecKind::kDecoder ? IFormatCodec::DECODER_FFMPEG_IMPL
                                       : IFormatCodec::ENCODER_FFMPEG_IMPL;
  }
  return Tools::RuleName(KindName(kind), family, PolicyCodecId(codec.id));
}

std::string PolicyCodecId(AVCodecID id) {
  const AVCodecDescriptor* const descriptor = avcodec_descriptor_get(id);
  return descriptor != nullptr ? descriptor->name : std::string();
}

AVCodecID LibavcodecId(const std::string& codecId) noexcept {
  const AVCodecDescriptor* const descriptor = avcodec_descriptor_get_by_name(codecId.c_str());
  return descriptor != nullptr && descriptor->type == AVMEDIA_TYPE_VIDEO &&
                 descriptor->name == codecId
             ? descriptor->id
             : AV_CODEC_ID_NONE;
}

std::string CodecIdOfCodecName(const std::string& name) {
  for (const AVCodec* codec :
       {avcodec_find_decoder_by_name(name.c_str()), avcodec_find_encoder_by_name(name.c_str())}) {
    if (codec != nullptr && codec->type == AVMEDIA_TYPE_VIDEO) {
      return PolicyCodecId(codec->id);
    }
  }
  return {};
}

std::vector<std::string> EncodableCodecIds() {
  std::vector<std::string> ids;
  for (const AVCodecID id : kEncodableCodecs) {
    if (HasEncoder(id)) {
      ids.push_back(PolicyCodecId(id));
    }
  }
  return ids;
}

std::vector<std::string> VideoCodecIds() {
  std::vector<std::string> ids;
  for (const AVCodecDescriptor* descriptor = avcodec_descriptor_next(nullptr);
       descriptor != nullptr; descriptor = avcodec_descriptor_next(descriptor)) {
    if (descriptor->type == AVMEDIA_TYPE_VIDEO) {
      ids.emplace_back(descriptor->name);
    }
  }
  return ids;
}

}  // namespace MediaHost
}  // namespace Zeltra

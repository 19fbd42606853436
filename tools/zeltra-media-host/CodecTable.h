// The one table that names libavcodec's codecs for the policy: the codec id
// of a stream and the implementation name of every decoder and encoder.
//
//   const std::string codecId = PolicyCodecId(stream.codecpar->codec_id);  // "hevc"
//   const std::string name = ImplementationName(CodecKind::kDecoder, *codec);
//
// Codec ids are libavcodec's codec names ("h264", "hevc", "vp9", "av1",
// "mpeg4", "mjpeg", ...), which for every codec that the format
// configuration defines (Conf::KnownCodecIds()) are the policy's own ids.
//
// Implementation names, by one rule:
//   1. the library's own name where it defines one for the codec: libx264 is
//      the FFmpeg encoder, h264_cuvid, mpeg2_cuvid and vc1_cuvid the CUDA
//      decoders, h264_nvenc the NVENC encoder;
//   2. FFmpeg's native codecs are the FFmpeg implementation, "decoder.ffmpeg"
//      and "encoder.ffmpeg", whatever the codec;
//   3. any other codec is "KIND.FAMILY.CODEC_ID" (ImplementationNames.h,
//      the rule that zeltra-policy knows too): FAMILY is the outside library
//      or hardware family that libavcodec names as the codec's wrapper
//      ("libdav1d", "libaom", "libvpx", "qsv", "v4l2m2m", "vaapi", ...; the
//      cuvid wrappers are "cuda", as the library calls its CUDA decoders); a
//      hardware codec that names no wrapper has its family in the table
//      ("h264_omx": "omx") or, failing that, the end of its name after the
//      last underscore.
// So each distinct implementation is a name of its own, which the policy can
// order, disable and make exclusive; codecs that share a name (mpeg2video and
// mpegvideo, both native) are tried in libavcodec's order.
#ifndef ZELTRA_MEDIA_HOST_CODECTABLE_H
#define ZELTRA_MEDIA_HOST_CODECTABLE_H

#include <string>
#include <vector>

#include "CodecKind.h"

extern "C" {
#include <libavcodec/codec.h>
#include <libavcodec/codec_id.h>
}

namespace Zeltra {
namespace MediaHost {

// The policy's implementation name for `codec` used as a `kind`.
std::string ImplementationName(CodecKind kind, const AVCodec& codec);

// Whether `codec` is of a hardware family (cuda, nvenc, qsv, vaapi,
// v4l2m2m, omx and the like): libavcodec says it is hardware, or its family
// is one of those.
bool IsHardwareCodec(const AVCodec& codec);

// The codec id of libavcodec's `id`; empty when libavcodec has no name for it.
std::string PolicyCodecId(AVCodecID id);

// libavcodec's id of the video codec called `codecId`; AV_CODEC_ID_NONE when
// libavcodec knows no video codec of that name.
AVCodecID LibavcodecId(const std::string& codecId) noexcept;

// The codec id of the video decoder or encoder that libavcodec calls
// `name`, where the two differ ("msmpeg4" decodes msmpeg4v3, "flv" flv1);
// empty when libavcodec has no video codec of that name.
std::string CodecIdOfCodecName(const std::string& name);

// The codec ids that `encode` offers: those of the table's list of codecs
// for which this machine has an encoder, in the list's order.
std::vector<std::string> EncodableCodecIds();

// Every video codec id that libavcodec knows, in its order: what `decode`
// and `candidates` accept.
std::vector<std::string> VideoCodecIds();

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_CODECTABLE_H

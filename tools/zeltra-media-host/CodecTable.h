// The one table that gives libavcodec's codecs the policy's implementation
// names, and the map from libavcodec's codec ids to the policy's.
//
//   for (const CodecMapping& row : CodecMappings()) {
//     // row.m_libavcodecName serves *row.m_codecId as *row.m_implementation
//   }
//
// FFmpeg's native decoders and encoders, libx264 among them, are the FFmpeg
// implementation; the cuvid decoders are the CUDA ones; h264_nvenc is the
// NVENC encoder. Several codecs behind one name are tried in the table's
// order. A codec that has no row is not given to the policy: a multi-pass
// request could otherwise land on an encoder the policy cannot know.
#ifndef ZELTRA_MEDIA_HOST_CODECTABLE_H
#define ZELTRA_MEDIA_HOST_CODECTABLE_H

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace Zeltra {
namespace MediaHost {

enum class CodecKind { kDecoder, kEncoder };

// "decoder" or "encoder".
const char* KindName(CodecKind kind) noexcept;

struct CodecMapping {
  CodecKind m_kind;
  const std::string* m_codecId;         // the policy's codec id
  const char* m_libavcodecName;         // AVCodec::name
  const std::string* m_implementation;  // the policy's implementation name
};

// Every row, in trial order within each implementation name.
const std::vector<CodecMapping>& CodecMappings();

// The policy's codec id for libavcodec's `id`, or null when the policy has
// none for it.
const std::string* PolicyCodecId(AVCodecID id) noexcept;

// libavcodec's id for the policy's `codecId`; AV_CODEC_ID_NONE when unknown.
AVCodecID LibavcodecId(const std::string& codecId) noexcept;

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_CODECTABLE_H

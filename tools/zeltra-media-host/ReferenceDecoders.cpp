/*
 * Looks a codec id up in a small constant table by exact comparison and uses the result to say
 * whether the stream or the implementation is at fault.
 */
#include "ReferenceDecoders.h"

#include <array>

namespace Zeltra {
namespace MediaHost {
namespace {

// clang-format off
constexpr std::array<ReferenceDecoder, 4> kReferenceDecoders = {{
    {"h264", "decoder.ffmpeg",       "h264"},
    {"hevc", "decoder.ffmpeg",       "hevc"},
    {"vp9",  "decoder.ffmpeg",       "vp9"},
    {"av1",  "decoder.libdav1d.av1", "libdav1d"},
}};
// clang-format on

}  // namespace

const ReferenceDecoder* FindReferenceDecoder(const std::string& codecId) noexcept {
  for (const ReferenceDecoder& entry : kReferenceDecoders) {
    if (codecId == entry.m_codecId) {
      return &entry;
    }
  }
  return nullptr;
}

bool MismatchIsDamage(const std::string& codecId, const std::string& implementation) noexcept {
  const ReferenceDecoder* reference = FindReferenceDecoder(codecId);
  // The null test must come first, before the pointer is used. "av1" with "decoder.ffmpeg" gives
  // false, with "decoder.libdav1d.av1" true.
  return reference == nullptr || implementation == reference->m_implementation;
}

}  // namespace MediaHost
}  // namespace Zeltra

#include "ReferenceDecoders.h"

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr ReferenceDecoder kReferenceDecoders[] = {
    {"h264", "decoder.ffmpeg", "h264"}, {"hevc", "decoder.ffmpeg", "hevc"},
    {"vp9", "decoder.ffmpeg", "vp9"},   {"av1", "decoder.libdav1d.av1", "libdav1d"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

const ReferenceDecoder* ReferenceDecoders() noexcept { return kReferenceDecoders; }

const ReferenceDecoder* FindReferenceDecoder(const std::string& codecId) noexcept {
  for (const ReferenceDecoder* entry = kReferenceDecoders; entry->m_codecId != nullptr; ++entry) {
    if (codecId == entry->m_codecId) {
      return entry;
    }
  }
  return nullptr;
}

bool MismatchIsDamage(const std::string& codecId, const std::string& implementation) noexcept {
  const ReferenceDecoder* reference = FindReferenceDecoder(codecId);
  return reference == nullptr || implementation == reference->m_implementation;
}

}  // namespace MediaHost
}  // namespace Zeltra

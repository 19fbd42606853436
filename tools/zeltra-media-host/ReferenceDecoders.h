// The one table of each codec's reference decoder: the implementation whose
// frames are taken as the right ones when a frame does not match what the
// stream says it is (its picture hash).
//
//   if (IsReferenceDecoder("hevc", "decoder.ffmpeg")) { damage in the stream }
//
// A codec has one when its decoding is exact, so that every conformant
// decoder gives the same pictures bit for bit:
//
//   codec   reference decoder         libavcodec's decoder
//   h264    decoder.ffmpeg            h264
//   hevc    decoder.ffmpeg            hevc
//   vp9     decoder.ffmpeg            vp9
//   av1     decoder.libdav1d.av1      libdav1d
//
// FFmpeg's own decoders of the first three and dav1d for AV1 (FFmpeg 5.1's
// own AV1 decoder needs a hardware accelerator) are the ones that the
// ffmpeg program uses by default and checks its output against. A frame of
// the reference decoder that does not match is damage in the stream; one of
// another implementation is that implementation's failure. Codecs without a
// reference here (MPEG-2, MPEG-4 part 2, ... whose decoders may differ in
// their last bits) have no implementation to prefer: a mismatch is damage.
#ifndef ZELTRA_MEDIA_HOST_REFERENCEDECODERS_H
#define ZELTRA_MEDIA_HOST_REFERENCEDECODERS_H

#include <string>

namespace Zeltra {
namespace MediaHost {

struct ReferenceDecoder {
  const char* m_codecId;         // the policy's codec id
  const char* m_implementation;  // the policy's implementation name
  const char* m_codec;           // libavcodec's decoder
};

// The reference decoder of `codecId`, or null when it has none.
const ReferenceDecoder* FindReferenceDecoder(const std::string& codecId) noexcept;

// Whether a frame of `implementation` that does not match is the stream's
// damage rather than the implementation's failure: it is the codec's
// reference decoder, or the codec has none.
bool MismatchIsDamage(const std::string& codecId, const std::string& implementation) noexcept;

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_REFERENCEDECODERS_H

// PictureHash: the decoded picture hashes that an HEVC stream carries, read
// from its packets, and the same hashes computed over a decoded frame, so
// that a frame can be checked against what the encoder made.
//
//   const NalLayout layout = HevcNalLayout(parameters.extradata, parameters.extradata_size);
//   const HashSearch found = FindPictureHash(packet.data, packet.size, layout);
//   if (found.m_status == HashSearch::kFound) {
//     const HashCheck check = CheckPictureHash(uncroppedFrame, found.m_hash, md5);
//   }
//
// The hash is in a suffix SEI message (NAL unit type 40, payload type 132)
// of the picture's access unit: MD5, CRC or checksum, one per colour
// component, over the decoded picture before its conformance window crops
// it. libavcodec 5.1 hands none of it to its users (no frame or packet side
// data carries it; its HEVC decoder compares the MD5 only with
// `err_detect crccheck` and then only logs), so the packets are read here.
//
// The reader is bounded by the packet: every length (of a NAL unit, an SEI
// message, a hash) is checked against the bytes there are, and it keeps no
// more than one NAL unit's unescaped payload. A malformed packet gives
// kMalformed with what is wrong, never more work than its size.
//
// A picture's samples are hashed as the stream's bytes: one byte per sample
// up to 8 bits, two (low byte first) above; planes 0, 1 and 2 in the order
// of the stream's colour components (Y, Cb, Cr; G, B, R), each at its
// subsampled size; one plane for 4:0:0.
#ifndef ZELTRA_MEDIA_HOST_PICTUREHASH_H
#define ZELTRA_MEDIA_HOST_PICTUREHASH_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/md5.h>
}

namespace Zeltra {
namespace MediaHost {

enum class PictureHashKind : std::uint8_t { kMd5 = 0, kCrc = 1, kChecksum = 2 };

// "MD5", "CRC", "checksum".
const char* PictureHashKindName(PictureHashKind kind) noexcept;

struct PictureHash {
  PictureHashKind m_kind = PictureHashKind::kMd5;
  int m_components = 0;  // 1 (4:0:0) or 3
  // Per component, the value's bytes as the stream has them (most
  // significant first): 16 for MD5, 2 for CRC, 4 for checksum.
  std::array<std::array<std::uint8_t, 16>, 3> m_values{};

  bool operator==(const PictureHash& other) const noexcept;
  bool operator!=(const PictureHash& other) const noexcept { return !(*this == other); }
};

// How the NAL units of a stream's packets are delimited.
struct NalLayout {
  int m_lengthSize = 0;  // bytes of each NAL unit's length prefix; 0: start codes
};

// The layout that the stream's extradata says: hvcC (length prefixes of its
// lengthSizeMinusOne + 1 bytes) or none or Annex B (start codes).
NalLayout HevcNalLayout(const std::uint8_t* extradata, std::size_t size) noexcept;

struct HashSearch {
  enum Status {
    kNone,       // no picture hash in the packet
    kFound,      // one, in m_hash
    kAmbiguous,  // differing hashes for more than one picture: none can be told apart
    kMalformed,  // a length runs past the bytes there are; m_problem says which
  };
  Status m_status = kNone;
  PictureHash m_hash;
  std::string m_problem;
};

// The picture hash of the base layer in one packet of an HEVC stream.
HashSearch FindPictureHash(const std::uint8_t* data, std::size_t size, const NalLayout& layout);

enum class HashCheck {
  kMatches,
  kDiffers,      // also a frame whose planes are not the hash's components
  kNotCheckable  // a pixel format whose samples are not the stream's planes (hardware, NV12)
};

// Compares `frame` (the whole decoded picture, not cropped) with `hash`;
// `md5` is a context of libavutil's to use.
HashCheck CheckPictureHash(const AVFrame& frame, const PictureHash& hash, AVMD5& md5);

// The colour components of `frame` that can be hashed: 1 or 3, or 0 when
// its pixel format cannot be.
int HashableComponents(const AVFrame& frame);

// Whether component `component` of `frame` (as CheckPictureHash takes it)
// has the value that `hash` gives it: the components can be compared on
// threads of their own.
bool ComponentMatches(const AVFrame& frame, const PictureHash& hash, int component, AVMD5& md5);

// The hash of `kind` of `frame`, into `hash`; false when its pixel format
// cannot be hashed.
bool ComputePictureHash(const AVFrame& frame, PictureHashKind kind, AVMD5& md5, PictureHash& hash);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_PICTUREHASH_H

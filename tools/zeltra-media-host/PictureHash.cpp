/*
 * Checks decoded HEVC pictures against the hashes that their stream carries. FindPictureHash()
 * splits a packet into NAL units, as the layout from HevcNalLayout() says, and hands each to
 * ReadNalUnit(), which unescapes suffix SEI units and walks their messages; all of them report
 * through one HashSearch. On the other side, ComponentPlanes() describes a frame's samples and
 * HashPlane() turns each plane into a value in the byte order the SEI message uses, so that the
 * two compare byte by byte. The AVMD5 context belongs to the caller and is mere working space, set
 * up anew for each plane.
 */
#include "PictureHash.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/pixdesc.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr int kSuffixSeiNalType = 40;
constexpr unsigned kPictureHashPayload = 132;

// Bytes of one component's value.
std::size_t ValueBytes(PictureHashKind kind) noexcept {
  switch (kind) {
    case PictureHashKind::kMd5:
      return 16;
    case PictureHashKind::kCrc:
      return 2;
    case PictureHashKind::kChecksum:
      return 4;
  }
  return 0;
}

// The RBSP of a NAL unit's payload (after its two header bytes), with the
// emulation prevention bytes (0x03 after two zero bytes) taken out.
void Unescape(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& rbsp) {
  // The caller's buffer is used again for each NAL unit; the output is never longer than the
  // input, so one reserve is enough.
  rbsp.clear();
  rbsp.reserve(size);
  int zeros = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    // The count starts again after a removed byte, so 00 00 03 00 00 03 01 gives 00 00 00 00 01.
    if (zeros >= 2 && byte == 3) {
      zeros = 0;
      continue;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    rbsp.push_back(byte);
  }
}

// The picture hash payload of `size` bytes.
bool ReadHashPayload(const std::uint8_t* payload, std::size_t size, HashSearch& found,
                     PictureHash& hash) {
  if (size < 1) {
    found.m_problem = "a picture hash SEI message is empty";
    return false;
  }
  // This test comes before the cast, so the kind is one of 0 to 2. Returning true here leaves
  // `hash` untouched and lets the search go on to later messages.
  if (payload[0] > 2) {
    return true;  // a hash type that the standard reserves: nothing to check
  }
  hash.m_kind = static_cast<PictureHashKind>(payload[0]);
  const std::size_t valueBytes = ValueBytes(hash.m_kind);
  const std::size_t values = size - 1;
  // The type byte is already taken off. For MD5 only 16 or 48 bytes pass, for a CRC 2 or 6, so the
  // copies below stay within the payload.
  if (values != valueBytes && values != 3 * valueBytes) {
    found.m_problem = "a picture hash of " + std::to_string(values) + " bytes (" +
                      PictureHashKindName(hash.m_kind) + ") fits neither one nor three colour " +
                      "components";
    return false;
  }
  hash.m_components = static_cast<int>(values / valueBytes);
  for (int component = 0; component < hash.m_components; ++component) {
    std::memcpy(hash.m_values[component].data(), payload + 1 + component * valueBytes, valueBytes);
  }
  return true;
}

// The SEI messages of one suffix SEI RBSP; false when one is malformed.
bool ReadSeiMessages(const std::vector<std::uint8_t>& rbsp, HashSearch& found) {
  std::size_t position = 0;
  const std::size_t size = rbsp.size();
  // The RBSP ends with its stop bit, 0x80, after the last message.
  while (position < size && !(position + 1 == size && rbsp[position] == 0x80)) {
    std::array<std::size_t, 2> values = {0, 0};  // the payload's type and size
    for (std::size_t& value : values) {
      // Type and size are each coded as a run of 0xFF bytes, worth 255 apiece, closed by one
      // smaller byte that is added: FF 05 is 260. A run with no closing byte is malformed.
      while (position < size && rbsp[position] == 0xFF) {
        value += 255;
        ++position;
      }
      if (position == size) {
        found.m_problem = "an SEI message's header runs past its NAL unit";
        return false;
      }
      value += rbsp[position++];
    }
    const auto [type, payloadSize] = values;
    // Compared with what is left instead of adding to `position`, which is at most `size` here, so
    // a huge coded size cannot wrap round.
    if (payloadSize > size - position) {
      found.m_problem = "an SEI message of " + std::to_string(payloadSize) +
                        " bytes runs past its NAL unit's " + std::to_string(size - position);
      return false;
    }
    if (type == kPictureHashPayload) {
      PictureHash hash;
      if (!ReadHashPayload(rbsp.data() + position, payloadSize, found, hash)) {
        return false;
      }
      if (hash.m_components > 0) {
        // A repeat of the same hash changes nothing, while a different one makes the result
        // ambiguous. That is final: neither branch applies to kAmbiguous, so a third message
        // cannot turn it back into kFound.
        if (found.m_status == HashSearch::kFound && found.m_hash != hash) {
          found.m_status = HashSearch::kAmbiguous;
        } else if (found.m_status == HashSearch::kNone) {
          found.m_status = HashSearch::kFound;
          found.m_hash = hash;
        }
      }
    }
    // Steps by the coded size whatever the type was, which is how messages of other types are
    // passed over.
    position += payloadSize;
  }
  return true;
}

// Reads one NAL unit; false when it is malformed.
bool ReadNalUnit(const std::uint8_t* data, std::size_t size, HashSearch& found,
                 std::vector<std::uint8_t>& rbsp) {
  if (size < 2) {
    return true;  // no header: nothing of ours
  }
  // The header holds a zero bit, six bits of type, six of layer and three of temporal id, so the
  // layer straddles both bytes. 50 01 reads as type 40, layer 0.
  const int type = (data[0] >> 1) & 0x3F;
  const int layer = ((data[0] & 1) << 5) | (data[1] >> 3);
  // Units of other types or of higher layers are skipped as well formed, so that they do not end
  // the search.
  if (type != kSuffixSeiNalType || layer != 0) {
    return true;
  }
  Unescape(data + 2, size - 2, rbsp);
  return ReadSeiMessages(rbsp, found);
}

// The position of the next start code (00 00 01) at or after `from`, or
// `size`.
std::size_t NextStartCode(const std::uint8_t* data, std::size_t size, std::size_t from) noexcept {
  for (std::size_t i = from; i + 2 < size; ++i) {
    if (data[i + 2] > 1) {
      // With the loop's own increment this moves on three bytes.
      i += 2;  // none of the three can start a code ending here
    } else if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      return i;
    }
  }
  return size;
}

// One component's samples, row by row, as the stream's bytes.
struct Plane {
  // Borrowed from the frame, without a reference: a Plane is good only while the frame keeps its
  // buffers.
  const std::uint8_t* m_data;
  // In bytes, padding included, and negative for a picture stored bottom up; hence the signed
  // ptrdiff_t arithmetic wherever a row is located.
  int m_linesize;
  int m_width;
  int m_height;
  int m_bytesPerSample;
  bool m_bigEndian;
};

// The sample at `x` of `row`.
unsigned Sample(const Plane& plane, const std::uint8_t* row, int x) noexcept {
  if (plane.m_bytesPerSample == 1) {
    return row[x];
  }
  // Two-byte samples are put together from bytes, so the host's own byte order plays no part: 34
  // 12 in a little-endian plane is 0x1234.
  const std::uint8_t* at = row + 2 * static_cast<std::ptrdiff_t>(x);
  return plane.m_bigEndian ? (unsigned{at[0]} << 8) | at[1] : (unsigned{at[1]} << 8) | at[0];
}

// The CRC of the standard: CRC-16 with the polynomial 0x1021 over the
// picture's bytes, most significant bit first, from 0xFFFF with 16 zero bits
// appended; computed a byte at a time from 0x1D0F, which is the same.
std::array<std::uint16_t, 256> MakeCrcTable() noexcept {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) {
      // Bits shifted above the sixteenth are left to pile up, since only bit 15 is tested and the
      // cast below drops the rest. Entry 1 reaches 0x8000 after seven shifts and ends as 0x1021.
      crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
    }
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

// Writes the most significant byte first, as the SEI message stores its values: 0x1234 in two
// bytes becomes 12 34.
void PutBigEndian(std::uint32_t value, std::size_t bytes, std::uint8_t* out) noexcept {
  for (std::size_t i = 0; i < bytes; ++i) {
    out[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
  }
}

// Writes ValueBytes(kind) bytes to `value`, which must have room for them. `md5` is touched only
// for kMd5.
void HashPlane(const Plane& plane, PictureHashKind kind, AVMD5& md5, std::uint8_t* value) {
  switch (kind) {
    case PictureHashKind::kMd5: {
      av_md5_init(&md5);
      std::vector<std::uint8_t> swapped;
      for (int y = 0; y < plane.m_height; ++y) {
        const std::uint8_t* row = plane.m_data + static_cast<std::ptrdiff_t>(y) * plane.m_linesize;
        const std::size_t bytes = static_cast<std::size_t>(plane.m_width) * plane.m_bytesPerSample;
        // The hash is defined over samples with their low byte first, so big-endian rows are
        // swapped into a scratch row before they are added.
        if (plane.m_bigEndian) {
          swapped.resize(bytes);
          for (std::size_t i = 0; i < bytes; i += 2) {
            swapped[i] = row[i + 1];
            swapped[i + 1] = row[i];
          }
          row = swapped.data();
        }
        // Added row by row, and only the bytes of the visible width, so that the padding up to the
        // linesize stays out of the hash.
        av_md5_update(&md5, row, bytes);
      }
      av_md5_final(&md5, value);
      return;
    }
    case PictureHashKind::kCrc: {
      static const std::array<std::uint16_t, 256> kTable = MakeCrcTable();
      unsigned crc = 0x1D0F;
      const auto add = [&crc](unsigned byte) {
        crc = ((crc << 8) ^ kTable[((crc >> 8) ^ byte) & 0xFF]) & 0xFFFF;
      };
      for (int y = 0; y < plane.m_height; ++y) {
        const std::uint8_t* row = plane.m_data + static_cast<std::ptrdiff_t>(y) * plane.m_linesize;
        for (int x = 0; x < plane.m_width; ++x) {
          const unsigned sample = Sample(plane, row, x);
          // Low byte first again, whatever the plane's byte order, and the high byte only for
          // two-byte samples.
          add(sample & 0xFF);
          if (plane.m_bytesPerSample == 2) {
            add(sample >> 8);
          }
        }
      }
      PutBigEndian(crc, 2, value);
      return;
    }
    case PictureHashKind::kChecksum: {
      std::uint32_t sum = 0;
      for (int y = 0; y < plane.m_height; ++y) {
        const std::uint8_t* row = plane.m_data + static_cast<std::ptrdiff_t>(y) * plane.m_linesize;
        for (int x = 0; x < plane.m_width; ++x) {
          // The mask ties each sample to its place, so that samples that trade places usually
          // change the sum. At x = 257, y = 3 it is 1 ^ 3 ^ 1 ^ 0 = 3, and a sample of 0x10 adds
          // 0x13.
          const unsigned mask = (x & 0xFF) ^ (y & 0xFF) ^ (x >> 8) ^ (y >> 8);
          const unsigned sample = Sample(plane, row, x);
          // The sum wraps modulo 2^32, as unsigned arithmetic does.
          sum += (sample & 0xFF) ^ mask;
          if (plane.m_bytesPerSample == 2) {
            sum += (sample >> 8) ^ mask;
          }
        }
      }
      PutBigEndian(sum, 4, value);
      return;
    }
  }
}

// The planes of `frame` as the stream's colour components, or none when
// its pixel format is not one plane per component of whole bytes.
std::vector<Plane> ComponentPlanes(const AVFrame& frame) {
  const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  if (format == nullptr || (format->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM |
                                             AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_ALPHA)) != 0) {
    return {};
  }
  const int components = format->nb_components;
  if (components != 1 && components != 3) {
    return {};
  }
  const int depth = format->comp[0].depth;
  const int bytesPerSample = depth > 8 ? 2 : 1;
  for (int i = 0; i < components; ++i) {
    const AVComponentDescriptor& component = format->comp[i];
    // A step wider than the sample means interleaved components, as in NV12's chroma, and a shift
    // means values held in the high bits, as in P010. Neither matches the bytes that were hashed,
    // so both are turned down.
    if (component.depth != depth || component.step != bytesPerSample || component.shift != 0 ||
        component.offset != 0 || depth > 16) {
      return {};
    }
  }
  if (components == 3 && (format->comp[0].plane == format->comp[1].plane ||
                          format->comp[1].plane == format->comp[2].plane ||
                          format->comp[0].plane == format->comp[2].plane)) {
    return {};
  }
  std::vector<Plane> planes;
  for (int i = 0; i < components; ++i) {
    const bool chroma = i > 0 && (format->flags & AV_PIX_FMT_FLAG_RGB) == 0;
    Plane plane{};
    // Taken in the order of the planes in memory, not through comp[i].plane: planar RGB thus comes
    // as G, B, R, the order in which HEVC codes it.
    plane.m_data = frame.data[i];
    plane.m_linesize = frame.linesize[i];
    // Rounded up, since an odd size still has a chroma sample for its last column or row: 1921
    // luma columns at 4:2:0 have 961 chroma columns.
    plane.m_width = chroma ? AV_CEIL_RSHIFT(frame.width, format->log2_chroma_w) : frame.width;
    plane.m_height = chroma ? AV_CEIL_RSHIFT(frame.height, format->log2_chroma_h) : frame.height;
    plane.m_bytesPerSample = bytesPerSample;
    plane.m_bigEndian = bytesPerSample == 2 && (format->flags & AV_PIX_FMT_FLAG_BE) != 0;
    // One unusable plane rejects the whole frame, so callers get every component or none.
    if (plane.m_data == nullptr || plane.m_width <= 0 || plane.m_height <= 0) {
      return {};
    }
    planes.push_back(plane);
  }
  return planes;
}

}  // namespace

const char* PictureHashKindName(PictureHashKind kind) noexcept {
  switch (kind) {
    case PictureHashKind::kMd5:
      return "MD5";
    case PictureHashKind::kCrc:
      return "CRC";
    case PictureHashKind::kChecksum:
      return "checksum";
  }
  return "?";
}

// Compares only the bytes that the kind uses, two per component for a CRC, so whatever lies behind
// them in the arrays does not count. Hashes with different numbers of components are unequal.
bool PictureHash::operator==(const PictureHash& other) const noexcept {
  if (m_kind != other.m_kind || m_components != other.m_components) {
    return false;
  }
  const std::size_t bytes = ValueBytes(m_kind);
  for (int component = 0; component < m_components; ++component) {
    if (!std::equal(m_values[component].begin(), m_values[component].begin() + bytes,
                    other.m_values[component].begin())) {
      return false;
    }
  }
  return true;
}

// The low two bits of byte 21 hold the length prefix's size less one, so 0xFF there means four
// bytes. Anything that is not hvcC, null or short extradata included, leaves the layout at its
// default.
NalLayout HevcNalLayout(const std::uint8_t* extradata, std::size_t size) noexcept {
  NalLayout layout;
  // hvcC begins with its version, 1; Annex B extradata with a start code.
  if (extradata != nullptr && size >= 23 && extradata[0] == 1) {
    layout.m_lengthSize = (extradata[21] & 3) + 1;
  }
  return layout;
}

// Reads the whole packet even after a hash is found, since a later message may contradict it. Null
// data gives the result of an empty search. The scratch buffer is shared by all the units to spare
// allocations.
HashSearch FindPictureHash(const std::uint8_t* data, std::size_t size, const NalLayout& layout) {
  HashSearch found;
  std::vector<std::uint8_t> rbsp;
  bool wellFormed = true;
  if (data == nullptr) {
    return found;
  }
  if (layout.m_lengthSize > 0) {
    const auto lengthSize = static_cast<std::size_t>(layout.m_lengthSize);
    std::size_t position = 0;
    while (wellFormed && position < size) {
      if (size - position < lengthSize) {
        found.m_problem = "a NAL unit's length prefix runs past the packet's end";
        wellFormed = false;
        break;
      }
      std::size_t length = 0;
      for (std::size_t i = 0; i < lengthSize; ++i) {
        // The prefix is big-endian: 00 00 01 2C is a unit of 300 bytes.
        length = (length << 8) | data[position + i];
      }
      position += lengthSize;
      if (length > size - position) {
        found.m_problem = "a NAL unit of " + std::to_string(length) + " bytes runs past the " +
                          std::to_string(size - position) + " left in its packet";
        wellFormed = false;
        break;
      }
      wellFormed = ReadNalUnit(data + position, length, found, rbsp);
      position += length;
    }
  } else {
    // Bytes before the first start code are ignored; without any start code the loop does not run
    // and nothing is found.
    std::size_t start = NextStartCode(data, size, 0);
    while (wellFormed && start < size) {
      const std::size_t begin = start + 3;
      const std::size_t next = NextStartCode(data, size, begin);
      std::size_t end = next;
      // A four-byte start code 00 00 00 01 is found at its second byte, which leaves its first
      // zero at the end of the unit before.
      while (end > begin && data[end - 1] == 0) {
        --end;  // the zero bytes before a start code are not the NAL unit's
      }
      wellFormed = ReadNalUnit(data + begin, end - begin, found, rbsp);
      start = next;
    }
  }
  // Overrides a hash found earlier in the packet, so callers must look at the status before they
  // use m_hash.
  if (!wellFormed) {
    found.m_status = HashSearch::kMalformed;
  }
  return found;
}

// Returns false, with `hash` untouched, when ComponentPlanes() cannot describe the frame;
// otherwise `hash` is reset first, so nothing from an earlier picture remains in it.
bool ComputePictureHash(const AVFrame& frame, PictureHashKind kind, AVMD5& md5, PictureHash& hash) {
  const std::vector<Plane> planes = ComponentPlanes(frame);
  if (planes.empty()) {
    return false;
  }
  hash = PictureHash();
  hash.m_kind = kind;
  hash.m_components = static_cast<int>(planes.size());
  for (std::size_t i = 0; i < planes.size(); ++i) {
    HashPlane(planes[i], kind, md5, hash.m_values[i].data());
  }
  return true;
}

// Gives 0, 1 or 3 without hashing anything; 0 means that ComputePictureHash() would return false
// for this frame.
int HashableComponents(const AVFrame& frame) {
  return static_cast<int>(ComponentPlanes(frame).size());
}

// Hashes just the one plane, to tell which component is at fault. False also means that the
// component is missing from the hash or the frame, so it proves a difference only when both have
// it.
bool ComponentMatches(const AVFrame& frame, const PictureHash& hash, int component, AVMD5& md5) {
  const std::vector<Plane> planes = ComponentPlanes(frame);
  if (component < 0 || component >= hash.m_components ||
      static_cast<std::size_t>(component) >= planes.size()) {
    return false;
  }
  std::array<std::uint8_t, 16> value{};
  HashPlane(planes[static_cast<std::size_t>(component)], hash.m_kind, md5, value.data());
  const std::size_t bytes = ValueBytes(hash.m_kind);
  return std::equal(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(bytes),
                    hash.m_values[static_cast<std::size_t>(component)].begin());
}

// Keeps a frame whose format cannot be hashed apart from one whose samples differ. A stream hash
// of one component against a frame of three planes counts as kDiffers.
HashCheck CheckPictureHash(const AVFrame& frame, const PictureHash& hash, AVMD5& md5) {
  PictureHash computed;
  if (!ComputePictureHash(frame, hash.m_kind, md5, computed)) {
    return HashCheck::kNotCheckable;
  }
  return computed == hash ? HashCheck::kMatches : HashCheck::kDiffers;
}

}  // namespace MediaHost
}  // namespace Zeltra

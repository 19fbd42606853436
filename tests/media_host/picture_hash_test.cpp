// Picture hashes: libx265 writes a decoded picture hash into every HEVC
// picture; every frame that FFmpeg's HEVC decoder gives matches the hash
// read from its packet, for each hash kind, bit depth and chroma format,
// with start codes and with length prefixes, at a size that the picture's
// conformance window crops; one byte changed in a plane makes it differ.
// Malformed packets are refused with what is wrong. In the fallback
// decoder, a frame that does not match fails a decoder that is not the
// codec's reference, and the reference takes over at that frame; in the
// reference it is damage, counted and delivered.
//
// libx265's chroma CRCs follow the standard only for pictures of one row of
// 64x64 blocks exactly (its luma CRCs and its other hashes always do): the
// CRC cases are of that size.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <core/ScratchDirectory.h>
#include <proc/PolicyDefault.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/md5.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "DecodeRequest.h"
#include "FallbackDecoder.h"
#include "FfmpegHandles.h"
#include "JobLog.h"
#include "MediaInput.h"
#include "PictureHash.h"
#include "ReferenceDecoders.h"

namespace Zeltra {
namespace MediaHost {
namespace {

// Every decoding test starts from a small clip that libx265 encodes into one Annex B packet per
// picture. The hash tests run each packet through two paths, FindPictureHash for the hash it
// carries and FFmpeg's decoder for the frame, and pair the results again by packet number, because
// B-frames change the order. The parser tests build NAL units by hand instead and need no codec.
// The fallback tests write the clip to a file, garble one implementation from frame 3 on, and read
// the outcome from the pictures and from the Job's counters, switches and attempts.
constexpr int kFrames = 8;

// The size given to the encoder, and the width that the decoder must return when it does not crop.
struct Size {
  int m_width;
  int m_height;
  // The width rounded up to a multiple of 8: 66 becomes 72, while 128 stays as it is. The height
  // is rounded in the same way, 50 to 56, but only the width is checked.
  int m_codedWidth;
};
// Not multiples of libx265's 8-sample blocks: the coded picture is larger,
// and the hash covers it, not the cropped frame.
constexpr Size kCropped = {66, 50, 72};
// Two 64x64 blocks side by side, so nothing is cropped.
constexpr Size kOneBlockRow = {128, 64, 128};

// What goes into the encoder, m_hashParameter, next to what the parser must read back, m_kind. The
// two number the kinds independently, so each row states both.
struct HashCase {
  AVPixelFormat m_format;
  int m_hashParameter;  // libx265's hash=: 1 MD5, 2 CRC, 3 checksum
  PictureHashKind m_kind;
  Size m_size;
};

// The grey formats carry a hash of one component and the others of three. The test derives that
// count from a list of the grey formats, so a grey format added here must be added there too.
constexpr HashCase kTestCases[] = {
    {AV_PIX_FMT_YUV420P, 1, PictureHashKind::kMd5, kCropped},
    {AV_PIX_FMT_YUV420P, 2, PictureHashKind::kCrc, kOneBlockRow},
    {AV_PIX_FMT_YUV420P, 3, PictureHashKind::kChecksum, kCropped},
    {AV_PIX_FMT_YUV420P10LE, 1, PictureHashKind::kMd5, kCropped},
    {AV_PIX_FMT_YUV420P10LE, 2, PictureHashKind::kCrc, kOneBlockRow},
    {AV_PIX_FMT_YUV420P10LE, 3, PictureHashKind::kChecksum, kCropped},
    {AV_PIX_FMT_YUV422P10LE, 2, PictureHashKind::kCrc, kOneBlockRow},
    {AV_PIX_FMT_YUV422P10LE, 3, PictureHashKind::kChecksum, kCropped},
    {AV_PIX_FMT_YUV444P, 3, PictureHashKind::kChecksum, kCropped},
    {AV_PIX_FMT_YUV444P12LE, 1, PictureHashKind::kMd5, kCropped},
    {AV_PIX_FMT_YUV444P12LE, 2, PictureHashKind::kCrc, kOneBlockRow},
    {AV_PIX_FMT_GRAY8, 1, PictureHashKind::kMd5, kCropped},
    {AV_PIX_FMT_GRAY10LE, 2, PictureHashKind::kCrc, kOneBlockRow},
    {AV_PIX_FMT_GRAY10LE, 3, PictureHashKind::kChecksum, kCropped},
};

using Packet = std::vector<std::uint8_t>;

// A moving gradient in every plane, whatever the depth.
void Paint(AVFrame& frame, int number) {
  // Counting components as planes holds only for planar formats with one component to a plane.
  // NV12, with three components in two planes, could not be painted by this loop.
  const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  const int depth = format->comp[0].depth;
  for (int plane = 0; plane < format->nb_components; ++plane) {
    // Chroma sizes round up, so an odd luma size loses no column or row: a width of 33 with halved
    // chroma would give 17, not 16.
    const int width = plane == 0 ? frame.width : AV_CEIL_RSHIFT(frame.width, format->log2_chroma_w);
    const int height =
        plane == 0 ? frame.height : AV_CEIL_RSHIFT(frame.height, format->log2_chroma_h);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row =
          frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
      for (int x = 0; x < width; ++x) {
        // The shift scales the 8-bit pattern to the depth, and the second term fills the low bits
        // that the shift leaves at zero. At 10 bits, frame 0, luma, x = 1, y = 0: 7 << 2 is 28,
        // plus 1 is 29. Without that term a mistake in the lowest bits of deep samples could go
        // unseen.
        const int value = ((x * 7 + y * 3 + number * 11 + plane * 50) << (depth - 8)) +
                          (depth > 8 ? (x + y) % 4 : 0);
        // Linesize counts bytes, so the row is found as bytes and only then indexed as 16-bit
        // samples. The modulo keeps a sample inside its depth, below 1024 for 10 bits; for 8 bits
        // the cast wraps at 256 by itself.
        if (depth > 8) {
          reinterpret_cast<std::uint16_t*>(row)[x] =
              static_cast<std::uint16_t>(value % (1 << depth));
        } else {
          row[x] = static_cast<std::uint8_t>(value);
        }
      }
    }
  }
}

// kFrames pictures encoded by libx265 with B-frames and `hashParameter`:
// the Annex B packets.
std::vector<Packet> Encode(AVPixelFormat format, int hashParameter, Size size) {
  // GoogleTest's ASSERT macros need a function that returns void, so a missing encoder is recorded
  // with EXPECT and an empty list is returned. Callers must check the number of packets before
  // they use them.
  const AVCodec* codec = avcodec_find_encoder_by_name("libx265");
  EXPECT_NE(codec, nullptr);
  if (codec == nullptr) {
    return {};
  }
  CodecContextPtr context(avcodec_alloc_context3(codec));
  context->width = size.m_width;
  context->height = size.m_height;
  context->pix_fmt = format;
  context->time_base = AVRational{1, 25};
  // With B-frames the packets come in decoding order, not in display order, and keyint=4 puts more
  // than one intra picture into the eight. Both make the later pairing of frames and hashes a real
  // test.
  const std::string parameters =
      "hash=" + std::to_string(hashParameter) + ":bframes=3:keyint=4:log-level=error";
  av_opt_set(context->priv_data, "x265-params", parameters.c_str(), 0);
  EXPECT_EQ(avcodec_open2(context.get(), codec, nullptr), 0) << av_get_pix_fmt_name(format);
  std::vector<Packet> packets;
  const PacketPtr packet = AllocatePacket();
  // Takes packets until the encoder wants more input or has ended. The bytes are copied out first,
  // since the one AVPacket is unreferenced and used again.
  const auto receive = [&] {
    while (avcodec_receive_packet(context.get(), packet.get()) == 0) {
      packets.emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet.get());
    }
  };
  for (int number = 0; number < kFrames; ++number) {
    // Each picture gets a new frame, because the encoder may still hold a reference to the one
    // before. Format and size must be set before av_frame_get_buffer, which computes the planes
    // from them.
    const FramePtr frame = AllocateFrame();
    frame->format = format;
    frame->width = size.m_width;
    frame->height = size.m_height;
    frame->pts = number;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    Paint(*frame, number);
    EXPECT_EQ(avcodec_send_frame(context.get(), frame.get()), 0);
    receive();
  }
  // A null frame starts draining. The encoder holds pictures back for reordering, and without this
  // call the last packets would be missing.
  avcodec_send_frame(context.get(), nullptr);
  receive();
  return packets;
}

// The packet with every start code made a 4-byte length prefix.
Packet LengthPrefixed(const Packet& annexB) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 2 < annexB.size(); ++i) {
    if (annexB[i] == 0 && annexB[i + 1] == 0 && annexB[i + 2] == 1) {
      starts.push_back(i + 3);
    }
  }
  Packet prefixed;
  for (std::size_t n = 0; n < starts.size(); ++n) {
    // The next unit's position less 3 is where its three-byte start code begins. A four-byte code
    // has one more zero in front, which the loop below removes; a NAL unit itself does not end in
    // a zero byte. For 00 00 00 01 40 00 00 00 01 42 the positions are 4 and 9, the first end is
    // 6, then 5, and the length is 1.
    std::size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : annexB.size();
    while (end > starts[n] && annexB[end - 1] == 0) {
      --end;
    }
    const auto length = static_cast<std::uint32_t>(end - starts[n]);
    // Highest byte first, as the length prefixes of HEVC are stored: a unit of 22 bytes gets 0 0 0
    // 22.
    for (int shift = 24; shift >= 0; shift -= 8) {
      prefixed.push_back(static_cast<std::uint8_t>(length >> shift));
    }
    prefixed.insert(prefixed.end(), annexB.begin() + static_cast<std::ptrdiff_t>(starts[n]),
                    annexB.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return prefixed;
}

// av_md5_alloc takes its memory from FFmpeg's allocator, so it must go back through av_free and
// not delete.
struct Md5Freer {
  void operator()(AVMD5* md5) const noexcept { av_free(md5); }
};
using Md5Ptr = std::unique_ptr<AVMD5, Md5Freer>;

// Decodes `packets` (Annex B) with FFmpeg's HEVC decoder, the frames not
// cropped, and calls `check` with each frame and its packet's hash.
template <typename Check>
void DecodeWithHashes(const std::vector<Packet>& packets, const NalLayout& layout,
                      const std::vector<Packet>& searched, int codedWidth, Check check) {
  const AVCodec* codec = avcodec_find_decoder_by_name("hevc");
  ASSERT_NE(codec, nullptr);
  CodecContextPtr context(avcodec_alloc_context3(codec));
  context->apply_cropping = 0;
  ASSERT_EQ(avcodec_open2(context.get(), codec, nullptr), 0);
  // Keyed by packet number and kept for the whole run, as a frame can come out several packets
  // after its own went in.
  std::map<std::int64_t, HashSearch> hashes;
  const PacketPtr packet = AllocatePacket();
  const FramePtr frame = AllocateFrame();
  int frames = 0;
  const auto receive = [&] {
    while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
      EXPECT_EQ(frame->width, codedWidth);
      // The frame may share its buffers with pictures the decoder still predicts from, so a check
      // that writes to it must call av_frame_make_writable first. An unknown packet number makes
      // at() throw and so fails the test.
      check(*frame, hashes.at(frame->reordered_opaque));
      ++frames;
      av_frame_unref(frame.get());
    }
  };
  for (std::size_t number = 0; number < packets.size(); ++number) {
    // The hash is read from `searched` and the picture decoded from `packets`, which must have the
    // same pictures at the same indexes. This lets the length-prefixed form be searched while the
    // decoder still gets Annex B.
    hashes[static_cast<std::int64_t>(number)] =
        FindPictureHash(searched[number].data(), searched[number].size(), layout);
    // Copied into a packet from av_new_packet because that adds the zeroed padding which FFmpeg's
    // bitstream readers need after the data; a vector has none.
    ASSERT_EQ(av_new_packet(packet.get(), static_cast<int>(packets[number].size())), 0);
    std::copy(packets[number].begin(), packets[number].end(), packet->data);
    // The decoder passes this value on to the frame made from the next packet sent, so it must be
    // set before avcodec_send_packet.
    context->reordered_opaque = static_cast<std::int64_t>(number);
    ASSERT_EQ(avcodec_send_packet(context.get(), packet.get()), 0);
    av_packet_unref(packet.get());
    receive();
  }
  avcodec_send_packet(context.get(), nullptr);
  receive();
  // Guards against a run in which `check` was called too seldom, or not at all, and so found
  // nothing wrong.
  EXPECT_EQ(frames, kFrames);
}

// GoogleTest builds the fixture anew for each test, so each has its own MD5 context, used again
// for every frame and component within it.
class PictureHashTest : public testing::Test {
 protected:
  // FFmpeg's log level belongs to the whole process and is not put back afterwards.
  static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }
  Md5Ptr m_md5{av_md5_alloc()};
};

TEST_F(PictureHashTest, EveryDecodedFrameMatchesItsHashAndAChangedByteDoesNot) {
  for (const HashCase& test : kTestCases) {
    SCOPED_TRACE(std::string(av_get_pix_fmt_name(test.m_format)) +
                 ", hash=" + std::to_string(test.m_hashParameter));
    const std::vector<Packet> packets = Encode(test.m_format, test.m_hashParameter, test.m_size);
    // One packet per picture is what lets a packet number stand for a picture later.
    ASSERT_EQ(packets.size(), static_cast<std::size_t>(kFrames));
    std::vector<Packet> prefixed;
    for (const Packet& packet : packets) {
      prefixed.push_back(LengthPrefixed(packet));
    }
    const int components =
        test.m_format == AV_PIX_FMT_GRAY8 || test.m_format == AV_PIX_FMT_GRAY10LE ? 1 : 3;
    for (const bool lengths : {false, true}) {
      SCOPED_TRACE(lengths ? "length prefixes" : "start codes");
      DecodeWithHashes(
          packets, NalLayout{lengths ? 4 : 0}, lengths ? prefixed : packets,
          test.m_size.m_codedWidth, [&](AVFrame& frame, const HashSearch& found) {
            // An ASSERT inside this lambda leaves only the lambda: the remaining frames are still
            // decoded and checked.
            ASSERT_EQ(found.m_status, HashSearch::kFound) << found.m_problem;
            EXPECT_EQ(found.m_hash.m_kind, test.m_kind);
            EXPECT_EQ(found.m_hash.m_components, components);
            EXPECT_EQ(CheckPictureHash(frame, found.m_hash, *m_md5), HashCheck::kMatches);
            // A sample in the last row and column of each
            // plane: where the coded picture is beyond the
            // cropped one.
            ASSERT_EQ(av_frame_make_writable(&frame), 0);
            const AVPixFmtDescriptor* format =
                av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
            for (int plane = 0; plane < components; ++plane) {
              const int height =
                  plane == 0 ? frame.height : AV_CEIL_RSHIFT(frame.height, format->log2_chroma_h);
              // Points at the first byte of the plane's last row. For 4:2:0 at the cropped size
              // that is row 55 of luma and row 27 of chroma, below the 50 and 25 rows that
              // cropping would keep, so a hash taken over the visible part alone would miss the
              // change.
              std::uint8_t* last = frame.data[plane] +
                                   static_cast<std::ptrdiff_t>(height - 1) * frame.linesize[plane];
              // Flipping the lowest bit keeps the sample within its depth's range, and flipping it
              // again after the checks restores the frame, so each plane is tested with the others
              // intact.
              last[0] ^= 0x01;
              EXPECT_EQ(CheckPictureHash(frame, found.m_hash, *m_md5), HashCheck::kDiffers)
                  << "plane " << plane;
              // Compared one by one, only that component differs.
              for (int component = 0; component < components; ++component) {
                EXPECT_EQ(ComponentMatches(frame, found.m_hash, component, *m_md5),
                          component != plane)
                    << "plane " << plane << ", component " << component;
              }
              last[0] ^= 0x01;
            }
          });
    }
  }
}

TEST_F(PictureHashTest, AFrameOfAnotherShapeOrFormatIsNotTakenForAMatch) {
  const std::vector<Packet> packets = Encode(AV_PIX_FMT_YUV420P, 1, kCropped);
  ASSERT_FALSE(packets.empty());
  DecodeWithHashes(
      packets, NalLayout{}, packets, kCropped.m_codedWidth,
      [&](AVFrame& frame, const HashSearch& found) {
        ASSERT_EQ(found.m_status, HashSearch::kFound);
        // Cropped as libavcodec crops it, the frame is no longer the picture.
        AVFrame* cropped = av_frame_clone(&frame);
        // Takes 72 columns down to the visible 66. The clone has its own fields but shares the
        // pixels, so `frame` itself keeps its width.
        cropped->crop_right = 6;
        ASSERT_EQ(av_frame_apply_cropping(cropped, AV_FRAME_CROP_UNALIGNED), 0);
        EXPECT_EQ(CheckPictureHash(*cropped, found.m_hash, *m_md5), HashCheck::kDiffers);
        // Luma alone, as a grey frame, is not a match for three components.
        cropped->format = AV_PIX_FMT_GRAY8;
        // With the full width back, the luma is again exactly the hashed picture, and only the
        // number of components, one against three, can make the check fail.
        cropped->width = frame.width;
        EXPECT_EQ(CheckPictureHash(*cropped, found.m_hash, *m_md5), HashCheck::kDiffers);
        // NV12 interleaves its two chroma components in one plane. Such a frame must be reported
        // as not checkable rather than as different, since a difference would count as a decoding
        // error.
        cropped->format = AV_PIX_FMT_NV12;
        EXPECT_EQ(CheckPictureHash(*cropped, found.m_hash, *m_md5), HashCheck::kNotCheckable);
        EXPECT_EQ(HashableComponents(*cropped), 0);
        av_frame_free(&cropped);
      });
}

// One packet and what FindPictureHash must say of it. An m_lengthSize of 0 means start codes;
// otherwise it is the number of bytes in each length prefix.
struct ParseCase {
  const char* m_name;
  int m_lengthSize;
  Packet m_packet;
  HashSearch::Status m_status;
  const char* m_problem;  // a part of it; empty for none
};

// A suffix SEI NAL unit header (type 40, layer 0, temporal id 1) and an
// MD5 hash message of one component: type 132, 17 bytes.
Packet Md5Sei(std::uint8_t first, bool stopBit = true) {
  // The header's first byte is the type shifted left by one: 40 << 1 is 0x50. The 17 bytes are one
  // for the hash type, 0 for MD5, and 16 for the digest. With the final 0x80, which holds the stop
  // bit, the unit is 22 bytes long, and the length-prefixed cases rely on that number.
  Packet nal = {0x50, 0x01, 132, 17, 0};
  for (int i = 0; i < 16; ++i) {
    nal.push_back(static_cast<std::uint8_t>(first + i));
  }
  if (stopBit) {
    nal.push_back(0x80);
  }
  return nal;
}

// Takes its argument by value, so inserting the start code does not touch the caller's unit.
Packet WithStartCode(Packet nal) {
  nal.insert(nal.begin(), {0, 0, 0, 1});
  return nal;
}

Packet Joined(std::initializer_list<Packet> parts) {
  Packet joined;
  for (const Packet& part : parts) {
    joined.insert(joined.end(), part.begin(), part.end());
  }
  return joined;
}

// How the bytes make their cases: 0x4E is type 39 shifted left, a prefix SEI, and 0x09 holds layer
// 1 above its three temporal id bits. The message that claims 40 bytes has 3 left. The CRC message
// has 5 bytes, of which 4 are hash, while CRCs of two bytes each allow 2 or 6. A prefix of 23
// stands before a unit of 22 bytes. Hashes of other layers or of unknown types are passed over,
// not treated as malformed.
const ParseCase kParseCases[] = {
    {"one hash", 0, WithStartCode(Md5Sei(1)), HashSearch::kFound, ""},
    {"the same hash twice", 0, Joined({WithStartCode(Md5Sei(1)), WithStartCode(Md5Sei(1))}),
     HashSearch::kFound, ""},
    {"two pictures' hashes", 0, Joined({WithStartCode(Md5Sei(1)), WithStartCode(Md5Sei(2))}),
     HashSearch::kAmbiguous, ""},
    // 0x00 0x00 0x03 in the hash: the 0x03 is an emulation prevention byte.
    {"escaped", 0, WithStartCode({0x50, 0x01, 132, 17, 0, 0,  0,  3,  1,  2,  3,   4,
                                  5,    6,    7,   8,  9, 10, 11, 12, 13, 14, 0x80}),
     HashSearch::kFound, ""},
    {"a prefix SEI", 0, WithStartCode({0x4E, 0x01, 132, 17, 0,  1,  2,  3,  4,  5,  6,
                                       7,    8,    9,   10, 11, 12, 13, 14, 15, 16, 0x80}),
     HashSearch::kNone, ""},
    {"another layer's", 0, WithStartCode({0x50, 0x09, 132, 17, 0,  1,  2,  3,  4,  5,  6,
                                          7,    8,    9,   10, 11, 12, 13, 14, 15, 16, 0x80}),
     HashSearch::kNone, ""},
    {"a reserved hash type", 0, WithStartCode({0x50, 0x01, 132, 3, 7, 1, 2, 0x80}),
     HashSearch::kNone, ""},
    {"no start code", 0, Md5Sei(1), HashSearch::kNone, ""},
    {"an empty packet", 0, {}, HashSearch::kNone, ""},
    {"a message past its NAL unit", 0, WithStartCode({0x50, 0x01, 132, 40, 0, 1, 2}),
     HashSearch::kMalformed, "an SEI message of 40 bytes runs past its NAL unit's 3"},
    {"a header cut off", 0, WithStartCode({0x50, 0x01, 0xFF, 0xFF}), HashSearch::kMalformed,
     "an SEI message's header runs past its NAL unit"},
    {"a hash of two components", 0, WithStartCode({0x50, 0x01, 132, 5, 1, 1, 2, 3, 4, 0x80}),
     HashSearch::kMalformed, "a picture hash of 4 bytes (CRC) fits neither one nor three"},
    {"an empty hash", 0, WithStartCode({0x50, 0x01, 132, 0, 0x80}), HashSearch::kMalformed,
     "a picture hash SEI message is empty"},
    {"length-prefixed", 4, Joined({{0, 0, 0, 22}, Md5Sei(1)}), HashSearch::kFound, ""},
    {"a two-byte length prefix", 2, Joined({{0, 22}, Md5Sei(1)}), HashSearch::kFound, ""},
    {"a length past the packet", 4, Joined({{0, 0, 0, 23}, Md5Sei(1)}), HashSearch::kMalformed,
     "a NAL unit of 23 bytes runs past the 22 left in its packet"},
    {"a length prefix cut off", 4, Joined({{0, 0, 0, 22}, Md5Sei(1), {0, 0}}),
     HashSearch::kMalformed, "a NAL unit's length prefix runs past the packet's end"},
};

TEST_F(PictureHashTest, PacketsAreReadWithEveryLengthChecked) {
  for (const ParseCase& test : kParseCases) {
    SCOPED_TRACE(test.m_name);
    const HashSearch found =
        FindPictureHash(test.m_packet.data(), test.m_packet.size(), NalLayout{test.m_lengthSize});
    EXPECT_EQ(found.m_status, test.m_status) << found.m_problem;
    // The expected text is searched for within the message, so a case need give only the part that
    // matters to it.
    EXPECT_NE(found.m_problem.find(test.m_problem), std::string::npos) << found.m_problem;
    if (found.m_status == HashSearch::kFound) {
      EXPECT_EQ(found.m_hash.m_kind, PictureHashKind::kMd5);
      EXPECT_EQ(found.m_hash.m_components, 1);
    }
  }
  // The status alone does not show that the 3 was removed. After the type byte the digest begins 0
  // 0 3 1 in the packet and must be read as 0 0 1; if the 3 were kept, the third value would be 3.
  const Packet escaped = WithStartCode(
      {0x50, 0x01, 132, 17, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0x80});
  const HashSearch found = FindPictureHash(escaped.data(), escaped.size(), NalLayout{});
  EXPECT_EQ(found.m_hash.m_values[0][1], 0);
  EXPECT_EQ(found.m_hash.m_values[0][2], 1);
}

// The fuzz target's seeds: a first byte for the layout (start codes, or
// length prefixes of 1, 2 or 4 bytes), then a packet with one hash.
TEST_F(PictureHashTest, EveryFuzzSeedHoldsAHash) {
  // Indexed by the low two bits of a seed's first byte, so a first byte of 3 selects prefixes of 4
  // bytes. The order must agree with the fuzz target's, or the seeds are read in the wrong layout.
  constexpr int kLengthSizes[] = {0, 1, 2, 4};
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ZELTRA_PICTURE_HASH_CORPUS)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const Packet seed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The layout byte and at least one byte of packet; this also keeps the size less one from
    // wrapping round.
    ASSERT_GE(seed.size(), 2U);
    const HashSearch found =
        FindPictureHash(seed.data() + 1, seed.size() - 1, NalLayout{kLengthSizes[seed[0] & 3]});
    EXPECT_EQ(found.m_status, HashSearch::kFound) << found.m_problem;
    ++seeds;
  }
  // An empty directory would otherwise pass without a single check.
  EXPECT_GT(seeds, 0);
}

TEST_F(PictureHashTest, TheLayoutIsTheExtradatas) {
  // The 23 bytes are the fixed part of an hvcC record, with no parameter set arrays after it. The
  // first byte, version 1, tells it from Annex B, which begins with zeros. The low two bits of
  // byte 21 hold the prefix length less one: 0xFD gives 1 and so 2 bytes, 0xFF gives 3 and so 4.
  Packet hvcc(23, 0);
  hvcc[0] = 1;
  hvcc[21] = 0xFD;  // lengthSizeMinusOne 1
  EXPECT_EQ(HevcNalLayout(hvcc.data(), hvcc.size()).m_lengthSize, 2);
  hvcc[21] = 0xFF;
  EXPECT_EQ(HevcNalLayout(hvcc.data(), hvcc.size()).m_lengthSize, 4);
  const Packet annexB = {0, 0, 0, 1, 0x40, 0x01, 0x0C};
  EXPECT_EQ(HevcNalLayout(annexB.data(), annexB.size()).m_lengthSize, 0);
  EXPECT_EQ(HevcNalLayout(nullptr, 0).m_lengthSize, 0);
}

// One garbled implementation and the outcome expected of it. Frames count from 0, so garbling from
// frame 3 leaves three good frames and spoils the other five.
struct FallbackCase {
  const char* m_name;
  const char* m_garbled;  // the implementation made to garble from frame 3
  bool m_verify;
  bool m_switches;            // to the reference at frame 3
  std::int64_t m_mismatched;  // frames delivered as damage
  bool m_asDecoded;           // the frames are the reference decoder's
};

// Both names stand for the same FFmpeg decoder below, so a difference in outcome can come only
// from the name and the injected fault. kReference must be the name that MismatchIsDamage accepts
// for hevc.
const std::string kOther = "decoder.other";
const std::string kReference = "decoder.ffmpeg";

// In the last row nothing is checked, so nothing is counted as mismatched, yet the garbled
// pictures are delivered and differ from the expected ones.
const FallbackCase kFallbackCases[] = {
    {"another implementation garbles", "decoder.other", true, true, 0, true},
    {"the reference garbles", "decoder.ffmpeg", true, false, kFrames - 3, false},
    {"unchecked, another garbles", "decoder.other", false, false, 0, false},
};

// Decodes `path` with FFmpeg's HEVC decoder under two names, `first` tried
// first; the frames' bytes.
std::vector<std::string> FallbackDecode(const std::string& path, const std::string& first,
                                        const DecodeRequest& request, Job& job) {
  CandidateSet candidates;
  const AVCodec* hevc = avcodec_find_decoder_by_name("hevc");
  candidates.m_candidates = {{kOther, {hevc}}, {kReference, {hevc}}};
  // The implementation to be garbled goes first, so that it is in use when frame 3 comes; the
  // other waits as the one to fall back to.
  job.m_selection.m_trialOrder = {first, first == kOther ? kReference : kOther};
  const boost::intrusive_ptr<Proc::PolicyDefault> policy =
      Proc::PolicyDefault::CreateDecoderPolicy();
  MediaInput input(path, MediaInput::kBestStream);
  FallbackDecoder decoder(input, request, *policy, "hevc", candidates, job);
  std::vector<std::string> pictures;
  const FramePtr frame = AllocateFrame();
  while (decoder.Next(*frame)) {
    // Unlike DecodeWithHashes, this path must deliver the cropped picture even though the hash
    // covers the coded one.
    EXPECT_EQ(frame->width, kCropped.m_width);
    std::string bytes;
    // Written for 8-bit 4:2:0 alone: three planes, one byte per sample, chroma halved and rounded
    // up. A 66x50 picture gives 3300 bytes of luma and twice 825 of chroma.
    for (int plane = 0; plane < 3; ++plane) {
      const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
      const int width = plane == 0 ? frame->width : (frame->width + 1) / 2;
      for (int row = 0; row < rows; ++row) {
        // Copied row by row, because the padding up to linesize is not part of the picture and may
        // differ between two equal frames.
        const char* data =
            reinterpret_cast<const char*>(frame->data[plane]) + row * frame->linesize[plane];
        bytes.append(data, static_cast<std::size_t>(width));
      }
    }
    pictures.push_back(std::move(bytes));
    av_frame_unref(frame.get());
  }
  return pictures;
}

TEST_F(PictureHashTest, AMismatchFailsAnImplementationButIsDamageInTheReference) {
  const Core::ScratchDirectory scratch("zeltra-picture-hash-test-");
  const std::string path = scratch.File("clip.hevc");
  {
    // The inner block closes the file, and so flushes it, before the decoder opens it. Annex B
    // packets written one after another are a valid raw HEVC stream.
    std::ofstream out(path, std::ios::binary);
    for (const Packet& packet : Encode(AV_PIX_FMT_YUV420P, 1, kCropped)) {
      out.write(reinterpret_cast<const char*>(packet.data()),
                static_cast<std::streamsize>(packet.size()));
    }
  }
  // The reference run without faults supplies the expected pictures. Its counters are checked
  // first, so that what the cases are compared with has itself matched its hashes.
  Job plain;
  const std::vector<std::string> expected =
      FallbackDecode(path, kReference, DecodeRequest(), plain);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFrames));
  EXPECT_EQ(plain.m_hashes.m_checked, kFrames);
  EXPECT_EQ(plain.m_hashes.m_mismatched, 0);
  for (const FallbackCase& test : kFallbackCases) {
    SCOPED_TRACE(test.m_name);
    DecodeRequest request;
    request.m_verifyHashes = test.m_verify;
    // The garbling is tied to an implementation's name, so after a switch the other decoder gives
    // good frames.
    ASSERT_EQ(request.m_injections.Add(std::string(test.m_garbled) + "@frame=3:garble"), "");
    Job job;
    const std::vector<std::string> pictures = FallbackDecode(path, test.m_garbled, request, job);
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kFrames));
    EXPECT_EQ(pictures == expected, test.m_asDecoded);
    // Frames before the fault must be untouched in every case, even where the whole clip differs.
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 3, pictures.begin()));
    // Stays at eight even after a switch: frame 3 fails in one decoder and is checked again in the
    // other, but is counted once.
    EXPECT_EQ(job.m_hashes.m_checked, test.m_verify ? kFrames : 0);
    EXPECT_EQ(job.m_hashes.m_mismatched, test.m_mismatched);
    if (test.m_mismatched > 0) {
      ASSERT_EQ(job.m_hashes.m_mismatchedFrames.size(), static_cast<std::size_t>(kFrames - 3));
      EXPECT_EQ(job.m_hashes.m_mismatchedFrames.front(), 3);
    }
    if (!test.m_switches) {
      EXPECT_TRUE(job.m_switches.empty());
      // Without a switch the first implementation decodes the whole clip, so there is a single
      // attempt and nothing below applies.
      EXPECT_EQ(job.m_attempts.size(), 1U);
      continue;
    }
    ASSERT_EQ(job.m_switches.size(), 1U);
    EXPECT_EQ(job.m_switches[0].m_frame, 3);
    EXPECT_EQ(job.m_switches[0].m_from, kOther);
    EXPECT_EQ(job.m_switches[0].m_to, kReference);
    EXPECT_EQ(job.m_switches[0].m_reason, "frame 3 does not match its picture hash");
    EXPECT_TRUE(job.m_switches[0].m_injected);
    ASSERT_EQ(job.m_attempts.size(), 2U);
    // Three frames from the first decoder and five from the reference make eight: the frame that
    // failed is delivered once, by the reference, and none is repeated or lost.
    EXPECT_EQ(job.m_attempts[0].m_frames, 3);
    EXPECT_EQ(job.m_attempts[1].m_frames, kFrames - 3);
  }
}

struct DamageCase {
  const char* m_codecId;
  const char* m_implementation;
  bool m_damage;  // a mismatch is the stream's damage, not the decoder's failure
};

// The answer depends on codec and implementation together: decoder.ffmpeg is the reference for
// hevc but not for av1, where libdav1d is.
constexpr DamageCase kDamageCases[] = {
    {"hevc", "decoder.ffmpeg", true},
    {"hevc", "decoder.qsv.hevc", false},
    {"h264", "decoder.cuda.h264", false},
    {"vp9", "decoder.libvpx.vp9", false},
    {"av1", "decoder.libdav1d.av1", true},
    {"av1", "decoder.libaom.av1", false},
    {"av1", "decoder.ffmpeg", false},
    // No reference decoder: no implementation is preferred.
    {"mpeg4", "decoder.libxvid.mpeg4", true},
};

// A plain TEST, as only names are looked up and no MD5 context or codec is needed.
TEST(ReferenceDecoderTest, AMismatchIsDamageOnlyInTheReferenceOrWithoutOne) {
  for (const DamageCase& test : kDamageCases) {
    EXPECT_EQ(MismatchIsDamage(test.m_codecId, test.m_implementation), test.m_damage)
        << test.m_codecId << " " << test.m_implementation;
  }
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

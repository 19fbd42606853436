// EncoderProtocol: the messages between the media host and an encoder
// worker (IsolatedEncoderRun, EncoderWorker), beside the decoders' of
// WorkerProtocol, whose framing, fields and checks they share. A worker's
// first message from the host says what it is: kEncoderOpen makes it an
// encoder.
//
// Host to worker: kEncoderOpen (the encoder's settings), kEncodeFrame (one
// frame, its planes in a buffer of the host's frame pool; the first frame
// in a buffer carries its memfd, which the worker maps once), kFlush (the
// end of the frames), kInject (a rehearsed failure) and kClose. Each gets
// the packets the encoder gave meanwhile, one kEncodedPacket each, then one
// kEncoderReply. Worker to host: kLog (an error-level line of FFmpeg's log,
// any time), kEncodedPacket and kEncoderReply. A reply names the buffers of
// the pool that the encoder let go since the last one; the reply to the
// open carries what the muxer needs of the opened encoder.
//
//   EncoderReply reply;
//   EncodedPacket packet;
//   const std::string problem = ParseEncoderMessage(type, body, size, fdCount, reply, packet);
//   if (!problem.empty()) { the worker is killed: "sent a malformed message: " + problem }
#ifndef ZELTRA_MEDIA_HOST_ENCODERPROTOCOL_H
#define ZELTRA_MEDIA_HOST_ENCODERPROTOCOL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "WorkerProtocol.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace Zeltra {
namespace MediaHost {

// The longest body of a message from an encoder worker: a packet, its side
// data and its statistics.
constexpr std::uint32_t kLongestEncoderMessage = 64U << 20;
// The statistics of pass 1 that come with one packet, or at the end.
constexpr std::uint32_t kLongestStatistics = 16U << 20;
// The codec's extradata in the reply to the open.
constexpr std::uint32_t kLongestExtradata = 1U << 20;
// The packets that answer one message, at most, and their bytes: an encoder
// gives a packet for each frame it took, and at the end those it kept.
constexpr std::size_t kMostPacketsAnswered = 4096;
constexpr std::uint64_t kMostBytesAnswered = std::uint64_t{512} << 20;

enum class EncoderReplyKind : std::int32_t {
  kOpened = 1,     // the encoder opened (m_code 0, m_opened set) or failed to (m_code < 0)
  kNeedFrame = 2,  // the encoder wants a frame or the end: kEncodeFrame or kFlush
  kEnd = 3,        // every packet has been given
  kError = 4,      // FFmpeg's error m_code
  kDone = 5,       // a kInject or a kClose was done
};

// What the muxer and the host's report need of the opened encoder.
struct OpenedEncoderState {
  AVRational m_timeBase{0, 1};
  AVRational m_framerate{0, 1};
  // Its codec parameters, as avcodec_parameters_from_context gives them.
  std::int32_t m_codecId = 0;
  std::uint32_t m_codecTag = 0;
  std::int32_t m_format = -1;
  std::int64_t m_bitRate = 0;
  std::int32_t m_bitsPerCodedSample = 0;
  std::int32_t m_bitsPerRawSample = 0;
  std::int32_t m_profile = -99;
  std::int32_t m_level = -99;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  AVRational m_sampleAspectRatio{0, 1};
  std::int32_t m_fieldOrder = 0;
  std::int32_t m_colorRange = 0;
  std::int32_t m_colorPrimaries = 2;
  std::int32_t m_colorTrc = 2;
  std::int32_t m_colorSpace = 2;
  std::int32_t m_chromaLocation = 0;
  std::int32_t m_videoDelay = 0;
  std::string m_extradata;
};

struct EncoderReply {
  EncoderReplyKind m_kind = EncoderReplyKind::kError;
  std::int32_t m_code = 0;
  std::vector<std::uint32_t> m_released;  // frame buffers the encoder let go
  OpenedEncoderState m_opened;            // kOpened with m_code 0
  // kEnd: the statistics the encoder gave at its end (m_hasStatistics).
  bool m_hasStatistics = false;
  std::string m_statistics;
  std::string m_log;  // a kLog message's line
};

// One packet from the encoder.
struct EncodedPacket {
  std::int64_t m_pts = 0;
  std::int64_t m_dts = 0;
  std::int64_t m_duration = 0;
  std::int32_t m_flags = 0;
  std::string m_data;
  std::vector<std::pair<std::int32_t, std::string>> m_sideData;  // AVPacketSideDataType, bytes
  // The encoder's statistics after this packet, when it gave any.
  bool m_hasStatistics = false;
  std::string m_statistics;
};

// What a kEncoderOpen asks for: libavcodec's name of the encoder, the
// context's fields that the host set, its options, and the rehearsal.
struct EncoderOpenRequest {
  std::string m_codec;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::int32_t m_format = -1;
  AVRational m_framerate{0, 1};
  AVRational m_timeBase{0, 1};
  std::int64_t m_bitRate = 0;
  std::int32_t m_gopSize = 0;
  std::int32_t m_maxBFrames = 0;
  std::int32_t m_threads = 0;
  std::int32_t m_flags = 0;
  AVRational m_sampleAspectRatio{0, 1};
  std::int32_t m_colorRange = 0;
  std::int32_t m_colorPrimaries = 2;
  std::int32_t m_colorTrc = 2;
  std::int32_t m_colorSpace = 2;
  std::int32_t m_chromaLocation = 0;
  std::int32_t m_fieldOrder = 0;
  WorkerFault m_fault = WorkerFault::kNone;  // at the open
  std::int32_t m_faultMs = 0;                // kSlow: how late each frame is
  std::int32_t m_verbose = 0;                // FFmpeg's log to standard error too
  std::string m_statsFile;                   // the `stats` option; empty: none
  std::string m_statsIn;                     // stats_in of a pass 2; empty: none
};

// One frame for the encoder: its fields, and where its planes lie in the
// host's buffer m_buffer (m_bufferBytes when it carries the buffer's memfd).
struct EncoderFrame {
  std::uint32_t m_buffer = 0;
  std::uint64_t m_bufferBytes = 0;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::int32_t m_format = -1;
  std::int64_t m_pts = 0;
  std::int64_t m_duration = 0;
  std::int32_t m_pictType = 0;
  std::int32_t m_keyFrame = 0;
  std::int32_t m_interlaced = 0;
  std::int32_t m_topFieldFirst = 0;
  std::int32_t m_repeatPict = 0;
  AVRational m_sampleAspectRatio{0, 1};
  std::int32_t m_colorRange = 0;
  std::int32_t m_colorPrimaries = 2;
  std::int32_t m_colorTrc = 2;
  std::int32_t m_colorSpace = 2;
  std::int32_t m_chromaLocation = 0;
  std::array<std::uint64_t, 4> m_offsets{};
  std::array<std::int32_t, 4> m_linesizes{};
  std::vector<std::pair<std::int32_t, std::string>> m_sideData;  // AVFrameSideDataType, bytes
};

// The context's fields of the request, and back onto a context.
EncoderOpenRequest DescribeEncoder(const AVCodecContext& context);
void ApplyEncoder(const EncoderOpenRequest& request, AVCodecContext& context);
std::string EncodeEncoderOpen(const EncoderOpenRequest& request);
bool ParseEncoderOpen(const std::string& body, EncoderOpenRequest& request);

// The fields of `frame` (its planes not); `frame` from the fields.
EncoderFrame DescribeFrame(const AVFrame& frame);
// 0, or AVERROR(ENOMEM).
int ApplyFrame(const EncoderFrame& described, AVFrame& frame);
std::string EncodeEncoderFrame(const EncoderFrame& frame);
bool ParseEncoderFrame(const std::string& body, EncoderFrame& frame);

// The state of an opened encoder, and the host's copy of its context.
OpenedEncoderState DescribeOpened(const AVCodecContext& context);
// 0, or FFmpeg's negative error code.
int ApplyOpened(const OpenedEncoderState& state, AVCodecContext& context);

std::string EncodeEncoderReply(const EncoderReply& reply);
std::string EncodeEncodedPacket(const EncodedPacket& packet);
// 0, or AVERROR(ENOMEM).
int ApplyPacket(const EncodedPacket& described, AVPacket& packet);

// Parses one message from an encoder worker of `type`, with a body of
// `size` bytes and `fdCount` descriptors passed with it: a kEncodedPacket
// into `packet`, a kEncoderReply or a kLog into `reply`. Returns what is
// wrong with it, or an empty string.
std::string ParseEncoderMessage(std::uint32_t type, const std::uint8_t* body, std::size_t size,
                                int fdCount, EncoderReply& reply, EncodedPacket& packet);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_ENCODERPROTOCOL_H

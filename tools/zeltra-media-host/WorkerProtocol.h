// WorkerProtocol: the messages between the media host and a decoder worker
// (IsolatedDecoderRun, DecoderWorker), and the host's checks of what a
// worker sends, which is input like any other: a worker may be running a
// driver that has overwritten its memory.
//
// Every message is a header of two 32-bit words, its type and the length of
// its body, then the body: fixed-size fields in the machine's byte order
// (both ends are the same program on the same machine), a string or a block
// of bytes as its 32-bit length and its bytes.
//
// Host to worker: kOpen (the codec and the stream's parameters), kPacket,
// kFlush (the end of the stream), kReceive (the next frame), kRelease (the
// count of frames the host has taken, then the frame buffers it is done
// with), kInject (a rehearsed failure), kClose.
// kOpen, kInject and kClose get one kReply each. Worker to host: kLog (one
// error-level line of FFmpeg's log, any time) and kReply.
//
// A decoder's worker decodes ahead of the host: it is sent packets and the
// end of the stream without waiting for an answer (the host keeps a few in
// flight, bounded by their count and bytes), gives each to its decoder in
// order, and sends every frame as it comes out (kFrame, unasked) while its
// frame pool has a buffer that the host does not hold and the host has
// taken all but a few of the frames sent; kNeedPacket when the
// decoder has taken every packet sent and wants more, kEnd after the last
// frame, kError when the decoder fails. It times the packets and frames as
// the ffmpeg program does (FfmpegInputTimestamps), in the order of the
// program's own sends and receives, so that nothing depends on how far
// ahead the host is. Every kReply says the tag of the last packet the
// decoder was given.
// A kReply with a frame names the buffer in the worker's frame pool that
// holds its planes; the first frame in a buffer carries the buffer's memfd,
// sealed against shrinking, which the host maps once. The host checks
// every length, field and plane against the limits below and the buffer's
// size; one that fails them ends the worker as a failed attempt.
//
//   WorkerReply reply;
//   const std::string problem = ParseWorkerMessage(type, body, size, fdCount, reply);
//   if (!problem.empty()) { the worker is killed: "sent a malformed message: " + problem }
#ifndef ZELTRA_MEDIA_HOST_WORKERPROTOCOL_H
#define ZELTRA_MEDIA_HOST_WORKERPROTOCOL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavcodec/packet.h>
#include <libavutil/rational.h>
}

namespace Zeltra {
namespace MediaHost {

// The longest body of a message from a worker: a frame's fields and side
// data, or a log line.
constexpr std::uint32_t kLongestWorkerMessage = 256 << 10;
// The longest body of a message to a worker: a packet and its side data.
constexpr std::uint32_t kLongestHostMessage = 512U << 20;
// A frame's side data: at most this many entries and bytes in all.
constexpr std::uint32_t kMostSideData = 32;
constexpr std::uint32_t kLongestSideData = 192 << 10;
// A log line, at most.
constexpr std::uint32_t kLongestLogLine = 1024;
// The frame buffers of one worker, at most, and the largest of them: as
// many as a decoder on 16 frame threads refers to at once at 1080p, beside
// those the host holds, so that it decodes into them all (with 32, a third
// of an H.264 decode's frames were decoded into buffers of libavcodec's own
// and copied, a tenth of its time).
constexpr std::uint32_t kMostFrameBuffers = 64;
constexpr std::uint64_t kLargestFrameBuffer = std::uint64_t{1} << 31;
// The frames that the host holds in a worker's frame buffers, at most: a
// frame beyond them is copied out at once and its buffer given back, so
// that with the decoder's own buffers bounded (DecoderWorker) the worker
// always has one left to send its next frame in, however many frames the
// host keeps (an encoder's look-ahead).
constexpr std::uint32_t kMostHeldFrameBuffers = kMostFrameBuffers / 4;
// The planes of a frame start at multiples of this.
constexpr std::uint64_t kPlaneAlignment = 64;

enum class MessageType : std::uint32_t {
  kOpen = 1,
  kPacket = 2,
  kFlush = 3,
  kReceive = 4,
  kRelease = 5,
  kInject = 6,
  kClose = 7,
  kEncoderOpen = 8,  // an encoder worker's first message (EncoderProtocol.h)
  kEncodeFrame = 9,
  kLog = 16,
  kReply = 17,
  kEncodedPacket = 18,
  kEncoderReply = 19,
};

// What a rehearsed failure does inside a worker (FailureInjection).
enum class WorkerFault : std::int32_t {
  kNone = 0,
  kCrash = 1,  // SIGSEGV
  kAbort = 2,
  kExit = 3,  // exit status 3
  kHang = 4,  // blocks for ever
  kSpin = 5,  // a busy loop for ever
  kSlow = 6,  // every frame from then on late by the milliseconds given
};

enum class ReplyKind : std::int32_t {
  kOpened = 1,      // the codec opened (m_code 0) or failed to (m_code < 0)
  kFrame = 2,       // m_frame holds the next frame
  kNeedPacket = 3,  // the decoder has taken every packet sent and wants more
  kEnd = 4,         // the stream is over
  kError = 5,       // FFmpeg's error m_code
  kDone = 6,        // a kInject or a kClose was done
};

// What the host's copy of the decoder's context needs to time packets and
// frames as the ffmpeg program does (FfmpegInputTimestamps).
struct WorkerState {
  AVRational m_framerate{0, 1};
  std::int32_t m_ticksPerFrame = 1;
  std::int32_t m_hasBFrames = 0;
  std::int32_t m_threadCount = 1;  // the threads the decoder runs on
};

struct WorkerFrame {
  std::uint32_t m_buffer = 0;       // into the worker's frame pool
  std::uint64_t m_bufferBytes = 0;  // the buffer's size when it carries its memfd
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::int32_t m_format = -1;  // AVPixelFormat
  std::int64_t m_pts = 0;
  std::int64_t m_pktDts = 0;
  std::int64_t m_bestEffortTimestamp = 0;
  std::int64_t m_duration = 0;
  std::int64_t m_pos = -1;
  std::int64_t m_reorderedOpaque = 0;
  std::int32_t m_keyFrame = 0;
  std::int32_t m_pictType = 0;
  std::int32_t m_interlaced = 0;
  std::int32_t m_topFieldFirst = 0;
  std::int32_t m_repeatPict = 0;
  std::int32_t m_flags = 0;
  std::int32_t m_decodeErrorFlags = 0;
  AVRational m_sampleAspectRatio{0, 1};
  std::int32_t m_colorRange = 0;
  std::int32_t m_colorPrimaries = 2;
  std::int32_t m_colorTrc = 2;
  std::int32_t m_colorSpace = 2;
  std::int32_t m_chromaLocation = 0;
  // What is left to crop, from a decoder that does not apply it.
  std::uint64_t m_cropTop = 0;
  std::uint64_t m_cropBottom = 0;
  std::uint64_t m_cropLeft = 0;
  std::uint64_t m_cropRight = 0;
  std::array<std::uint64_t, 4> m_offsets{};
  std::array<std::int32_t, 4> m_linesizes{};
  std::vector<std::pair<std::int32_t, std::string>> m_sideData;  // AVFrameSideDataType, bytes
};

struct WorkerReply {
  ReplyKind m_kind = ReplyKind::kError;
  std::int32_t m_code = 0;
  std::int64_t m_refused = 0;  // packets and frames refused as invalid data so far
  std::int64_t m_taken = 0;    // the tag of the last packet given to the decoder; 0: none
  WorkerState m_state;
  WorkerFrame m_frame;  // kFrame only
  std::string m_log;    // a kLog message's line
};

// Appends fields to a message body.
class MessageWriter {
 public:
  template <typename Value>
  void Put(const Value& value) {
    const auto* bytes = reinterpret_cast<const char*>(&value);
    m_body.append(bytes, sizeof value);
  }
  void PutBytes(const void* data, std::size_t size);
  void PutString(const std::string& text) { PutBytes(text.data(), text.size()); }
  const std::string& Body() const noexcept { return m_body; }

 private:
  std::string m_body;
};

// Reads fields from a message body; every read past its end fails, and so
// does every later one.
class MessageReader {
 public:
  MessageReader(const std::uint8_t* data, std::size_t size) noexcept : m_data(data), m_size(size) {}
  template <typename Value>
  bool Get(Value& value) noexcept {
    if (!m_good || m_size - m_at < sizeof value) {
      m_good = false;
      return false;
    }
    std::memcpy(&value, m_data + m_at, sizeof value);
    m_at += sizeof value;
    return true;
  }
  // A block of at most `longest` bytes.
  bool GetBytes(std::string& bytes, std::size_t longest);
  bool AtEnd() const noexcept { return m_good && m_at == m_size; }
  bool Good() const noexcept { return m_good; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
  bool m_good = true;
};

// What a kOpen asks for beside the stream's parameters.
struct OpenRequest {
  std::string m_codec;  // libavcodec's name of the decoder
  AVRational m_timebase{0, 1};
  AVRational m_averageRate{0, 1};  // the stream's
  std::int64_t m_startOffset = 0;  // FfmpegInputTimestamps::StartOffset
  std::int32_t m_threads = 0;
  std::int64_t m_maxPixels = 0;
  std::int32_t m_uncropped = 0;              // the decoder leaves the cropping to apply
  WorkerFault m_fault = WorkerFault::kNone;  // at the open
  std::int32_t m_faultMs = 0;                // kSlow: how late each frame is
  std::int32_t m_verbose = 0;                // FFmpeg's log to standard error too
};

// The bodies of a kOpen and a kPacket, and back; the worker's parsers
// check what they read as the host's do.
std::string EncodeOpen(const OpenRequest& request, const AVCodecParameters& parameters);
bool ParseOpen(const std::string& body, OpenRequest& request, AVCodecParameters& parameters);
// `tag`: the packet's number, which the decoder hands on to its frames;
// `parserTicks`: FfmpegInputTimestamps::ParserTicks when it was read.
std::string EncodePacket(const AVPacket& packet, std::int64_t tag, std::int32_t parserTicks);
// 0, AVERROR_INVALIDDATA for a malformed body, or AVERROR(ENOMEM).
int ParsePacket(const std::string& body, AVPacket& packet, std::int64_t& tag,
                std::int32_t& parserTicks);
// A kFlush's body: the parser's ticks at the end of the stream.
std::string EncodeFlush(std::int32_t parserTicks);
bool ParseFlush(const std::string& body, std::int32_t& parserTicks);
// A kInject's body. kSlow: every frame from now on is `ms` late, and so
// are the `late` frames that the worker sent ahead and the host has not
// handed on yet; they are already sent, so the worker waits for them now.
std::string EncodeInject(WorkerFault fault, std::int32_t ms, std::int32_t late);
bool ParseInject(const std::string& body, WorkerFault& fault, std::int32_t& ms, std::int32_t& late);

// The body of a kReply.
std::string EncodeReply(const WorkerReply& reply);

// Parses one message from a worker of `type`, with a body of `size` bytes
// and `fdCount` descriptors passed with it, into `reply`; returns what is
// wrong with it, or an empty string. The frame's planes are checked
// against the frame itself here and against its buffer by CheckFrameBuffer.
std::string ParseWorkerMessage(std::uint32_t type, const std::uint8_t* body, std::size_t size,
                               int fdCount, WorkerReply& reply);

// What is wrong with a frame's planes in a buffer of `bufferBytes`, or an
// empty string; `maxPixels` bounds its size as the decoder's max_pixels.
std::string CheckFrameBuffer(const WorkerFrame& frame, std::uint64_t bufferBytes,
                             std::int64_t maxPixels);

// The planes of `frame` in a buffer mapped at `base`: null for those its
// pixel format does not have. A palette is a plane of its own.
void PlanePointers(const WorkerFrame& frame, std::uint8_t* base,
                   std::array<std::uint8_t*, 4>& planes);

// The planes of a frame of `format` and the size in a buffer laid out as a
// worker lays it out: each line and each plane at kPlaneAlignment. Returns
// the bytes needed, or 0 when the format has no such layout.
std::uint64_t LayOutFrame(int format, int width, int height, std::array<std::uint64_t, 4>& offsets,
                          std::array<std::int32_t, 4>& linesizes);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_WORKERPROTOCOL_H

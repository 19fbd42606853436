// PacketFeed: the packets of an input's video stream as the decoders read
// them, with those since the last point where a fresh decoder can start
// kept, so that when the serving decoder fails the next one is fed from that
// point: the input is read once, which also works on a pipe.
//
//   PacketFeed feed(input);
//   while (feed.Next(*packet)) { send packet; av_packet_unref(packet.get()); }
//   feed.Delivered(frame->best_effort_timestamp, packet);  // for every frame delivered
//   feed.Restart();  // a decoder failed: the next starts at the start point
//
// A start point is the stream's first packet or a keyframe packet whose own
// frame has been delivered: every frame after that one then comes from
// packets at or after the start point, even with reordering and open groups
// of pictures (the frames that need the packets before a start point are
// shown before it), whatever the timestamps say. A frame whose packet is not
// known (a decoder that does not tell) lets a keyframe qualify by timestamp
// instead: its presentation timestamp at or before the frame's. Once such
// frames are delivered without timestamps, nothing is let go, so that the
// next decoder can count the frames to drop from the stream's start.
//
// What is kept is bounded (kKeptBytesLimit unless told otherwise). Past it,
// the kept packets go and keeping begins again at the next keyframe; a
// Restart() before that keyframe qualifies fails with a MediaError that
// says why.
//
// From Hold() to EndHold(), packets are kept up to kKeptBytesLimit even
// when the limit is smaller: FallbackDecoder holds them from the stream's
// start, since the decoder that serves first starts on one thread and the
// one on more threads is fed them too, which a buffer smaller than the
// first group of pictures would otherwise prevent. EndHold() then lets go of what
// was fed beyond the limit, as the limit would have.
//
// While holding, Peek() reads ahead of the decoder fed from the feed: the
// packets it reads are kept for that decoder, which is fed them in turn, so
// that a second decoder can be fed the same packets sooner (FallbackDecoder's
// threaded decoder beside the trial).
#ifndef ZELTRA_MEDIA_HOST_PACKETFEED_H
#define ZELTRA_MEDIA_HOST_PACKETFEED_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "FfmpegHandles.h"
#include "MediaInput.h"

namespace Zeltra {
namespace MediaHost {

class PacketFeed {
 public:
  static constexpr std::size_t kKeptBytesLimit = std::size_t{64} << 20;

  explicit PacketFeed(MediaInput& input, std::size_t keptBytesLimit = kKeptBytesLimit)
      : m_input(input), m_limit(keptBytesLimit) {}

  // Puts the next packet into `packet` (a reference of its own, which the
  // caller unreferences) and returns true, or returns false at the end.
  // Throws MediaError when the input cannot be read.
  bool Next(AVPacket& packet);

  static constexpr std::int64_t kUnknownPacket = -1;

  // A frame with this best-effort timestamp (AV_NOPTS_VALUE for none),
  // decoded from the packet of this number (kUnknownPacket when the decoder
  // does not say), was delivered: the packets before the last start point
  // it lets qualify are no longer needed.
  void Delivered(std::int64_t timestamp, std::int64_t packet = kUnknownPacket) noexcept;

  // Whether the frames delivered so far without a packet number all carried
  // timestamps.
  bool Timed() const noexcept { return !m_untimed; }

  // The next packet is the start point's. Throws MediaError when there is
  // none to offer: the packets since it outgrew the limit, or frames without
  // timestamps came after packets were let go.
  void Restart();

  // The number of the next packet (from 0, in the order read), and back to
  // such a packet; false when it is no longer kept.
  std::uint64_t Position() const noexcept;
  bool RewindTo(std::uint64_t number) noexcept;
  // The number of the first packet kept, where a Restart() begins; the
  // number of the next packet read when none is kept.
  std::uint64_t FirstKept() const noexcept {
    return m_kept.empty() ? m_read : m_kept.front().m_number;
  }

  // Whether packets are kept at all: with a limit of 0 no decoder can start
  // again from a start point.
  bool Keeps() const noexcept { return m_limit > 0; }

  // Packets are kept beyond the limit from now on, or no longer.
  void Hold() noexcept { m_holding = true; }
  void EndHold() noexcept;

  // What Peek() found.
  enum class Peeked {
    kPacket,
    kEnd,   // the input is over
    kGone,  // not kept, not the next one to read, or beyond the hold's limit
  };
  // A reference to the packet numbered `number` in `packet`, the feed's own
  // place left as it is: a kept packet, or, while holding, the next one read
  // from the input, kept for the decoder fed from the feed. Reading ahead
  // stops at the hold's limit of kept bytes. A failure to read is put off
  // until Next() comes to that packet, so that the decoder fed from the feed
  // gets every frame before it first.
  Peeked Peek(std::uint64_t number, AVPacket& packet);

  // Whether a packet has been fed since the start or the last Restart().
  bool Fed() const noexcept { return m_fed; }

  // The most bytes of packets kept at any time.
  std::size_t PeakKeptBytes() const noexcept { return m_peakBytes; }

 private:
  struct Kept {
    PacketPtr m_packet;
    std::uint64_t m_number;  // among the packets read, from 0
  };
  struct StartPoint {
    std::uint64_t m_number;
    std::int64_t m_timestamp;  // AV_NOPTS_VALUE when the packet has none
  };

  // `ahead`: read by Peek(), and so never let go of to stay within the limit.
  void Keep(const AVPacket& packet, bool ahead = false);
  std::size_t HeldLimit() const noexcept {
    return m_holding ? std::max(m_limit, kKeptBytesLimit) : m_limit;
  }
  void LetGoBefore(std::uint64_t number) noexcept;
  std::string DescribeLimit() const;

  MediaInput& m_input;
  std::size_t m_limit;
  std::deque<Kept> m_kept;
  std::deque<StartPoint> m_startPoints;  // keyframes after the first kept packet
  std::size_t m_next = 0;                // into m_kept; its size when reading
  std::uint64_t m_read = 0;
  std::size_t m_keptBytes = 0;
  std::size_t m_peakBytes = 0;
  bool m_startValid = true;  // the first kept packet is a start point
  bool m_letGo = false;      // packets were let go
  bool m_untimed = false;
  bool m_fed = false;
  bool m_holding = false;     // kept beyond the limit (Hold)
  bool m_ended = false;       // the input is over (seen by Peek)
  std::string m_readFailure;  // what Peek() failed to read, for Next() to throw
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_PACKETFEED_H

// PacketFeed: the packets of an input's video stream as the decoder trials
// read them. While the trial order is still open, every packet read is kept,
// so that when a trial fails the next one is fed the same packets from the
// first one again: no frame is lost and the input is read once, which also
// works on a pipe.
//
//   PacketFeed feed(input);
//   while (feed.Next(*packet)) { send packet; av_packet_unref(packet.get()); }
//   feed.Rewind();       // a trial failed: the next starts at the first packet
//   feed.StopKeeping();  // a trial served: what was kept goes
//
// What is kept is bounded (kKeptBytesLimit unless told otherwise); past it, Rewind() fails with
// a MediaError that says so.
#ifndef ZELTRA_MEDIA_HOST_PACKETFEED_H
#define ZELTRA_MEDIA_HOST_PACKETFEED_H

#include <cstddef>
#include <cstdint>
#include <vector>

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

  // Whether a packet has been fed since the start or the last Rewind().
  bool Fed() const noexcept { return m_fedSinceRewind; }

  // The next packet is the first one again. Throws MediaError when the
  // packets read so far outgrew the limit.
  void Rewind();

  // How many packets have been fed since the start or the last Rewind().
  std::size_t Position() const noexcept { return m_replayed; }
  // The next packet is the one after the first `position` kept ones.
  // Throws as Rewind() does.
  void RewindTo(std::size_t position);

  // Keeps no more packets and frees those kept.
  void StopKeeping() noexcept;

 private:
  MediaInput& m_input;
  std::size_t m_limit;
  std::vector<PacketPtr> m_kept;
  std::size_t m_replayed = 0;  // of m_kept, fed since the last Rewind()
  std::size_t m_keptBytes = 0;
  std::int64_t m_read = 0;
  bool m_keeping = true;
  bool m_overflowed = false;
  bool m_fedSinceRewind = false;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_PACKETFEED_H

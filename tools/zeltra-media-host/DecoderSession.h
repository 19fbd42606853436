// DecoderSession: one opened decoder fed from a PacketFeed, one frame at a
// time, as FallbackDecoder drives it: in the host's process (DecoderRun in
// FallbackDecoder.cpp) or in a worker process (IsolatedDecoderRun).
//
//   int got = session.NextFrame(*frame);  // 1 a frame, 0 the end, < 0 failed
//   if (got < 0) { reason = session.Failure(got, log); }
//   WorkerOutcome outcome = session.Close();
#ifndef ZELTRA_MEDIA_HOST_DECODERSESSION_H
#define ZELTRA_MEDIA_HOST_DECODERSESSION_H

#include <cstdint>
#include <map>
#include <string>

#include "FfmpegHandles.h"
#include "FfmpegLog.h"
#include "JobLog.h"
#include "PictureHash.h"
#include "WorkerProtocol.h"

extern "C" {
#include <libavutil/error.h>
}

namespace Zeltra {
namespace MediaHost {

// The picture hashes read from the packets sent to a decoder, by the
// packets' tags, until their frames come out.
class PacketHashes {
 public:
  // Reads the hash of `packet`, tagged `tag`, laid out as `layout` says.
  void Keep(const AVPacket& packet, std::int64_t tag, const NalLayout& layout) {
    HashSearch found = FindPictureHash(packet.data, static_cast<std::size_t>(packet.size), layout);
    if (found.m_status != HashSearch::kNone) {
      m_hashes[tag] = std::move(found);
    }
    m_hashes.erase(m_hashes.begin(), m_hashes.lower_bound(tag - kHashesKept));
  }
  // The hash of the packet tagged `tag`, or null when it had none.
  const HashSearch* Find(std::int64_t tag) const {
    const auto found = m_hashes.find(tag);
    return found == m_hashes.end() ? nullptr : &found->second;
  }

 private:
  // A decoder holds no more pictures than this back: the hashes of older
  // packets belong to pictures that it dropped.
  static constexpr std::int64_t kHashesKept = 64;
  std::map<std::int64_t, HashSearch> m_hashes;
};

class DecoderSession {
 public:
  // What NextFrame and Inject return when the worker died, hung or sent a
  // malformed message: Failure() says which.
  static constexpr int kWorkerFailed = FFERRTAG('Z', 'W', 'R', 'K');

  virtual ~DecoderSession() = default;

  // Puts the next frame into `frame` and returns 1, returns 0 when the
  // stream is over, or a negative code: FFmpeg's or kWorkerFailed. Invalid
  // data is counted and skipped.
  virtual int NextFrame(AVFrame& frame) = 0;
  // The number, from 1 in the order read, of the packet that `frame` was
  // decoded from; 0 when the decoder did not say.
  virtual std::int64_t Tag(const AVFrame& frame) const noexcept = 0;
  // Packets and frames that libavcodec refused as invalid data.
  virtual std::int64_t Refused() const noexcept = 0;
  virtual std::int64_t PacketsSent() const noexcept = 0;
  // The threads the decoder runs on.
  virtual int Threads() const noexcept = 0;
  // The picture hash read from the packet of `frame`, or null when that
  // packet had none (or hashes are not read).
  virtual const HashSearch* HashOf(const AVFrame& frame) const = 0;
  // Why NextFrame or Inject returned `code`; `log` holds what FFmpeg logged.
  virtual std::string Failure(int code, const LogCapture& log) const = 0;
  // Makes the rehearsed `fault` happen now, in a worker; 1 when the session
  // goes on (kSlow), else as NextFrame.
  virtual int Inject(WorkerFault fault, int ms) = 0;
  // Ends the session: how its worker ended, if it had one.
  virtual WorkerOutcome Close() = 0;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_DECODERSESSION_H

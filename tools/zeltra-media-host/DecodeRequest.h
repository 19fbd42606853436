// DecodeRequest: how an input's stream is decoded, beside the policy's
// options: what every decode of a stream takes, the decode command's and a
// transcode's alike (StreamDecoding.h, FallbackDecoder, DecodedFrameSource).
// What one command alone takes is in that command's request
// (DecodeCommandRequest, TranscodeRequest). A field added here does not
// compile until both commands say how they take it (DecodeCommand.cpp and
// TranscodeCommand.cpp list every field).
#ifndef ZELTRA_MEDIA_HOST_DECODEREQUEST_H
#define ZELTRA_MEDIA_HOST_DECODEREQUEST_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "FailureInjection.h"
#include "MediaInput.h"
#include "PacketFeed.h"

namespace Zeltra {
namespace MediaHost {

// Which decoder and encoder attempts run in a worker process
// (IsolatedDecoderRun, IsolatedEncoderRun).
enum class Isolation {
  kNone,      // every one in the host's process
  kHardware,  // those of hardware families (IsHardwareCodec)
  kAll,
};

// The watchdog's floor, and a worker's address space, by default.
constexpr int kDefaultWatchdogMs = 5000;
constexpr std::uint64_t kDefaultWorkerMemoryMiB = 4096;

struct DecodeRequest {
  std::string m_input;
  int m_stream = MediaInput::kBestStream;
  int m_threads = 0;  // 0: FFmpeg's automatic choice
  std::int64_t m_maxPixels = kDefaultMaxPixels;
  bool m_strict = false;  // decoding errors fail the job
  // The frames turned upright as the stream's display matrix says
  // (PictureRotation), as the ffmpeg program does by default.
  bool m_autorotate = true;
  // The packets kept so that the next decoder can take over.
  std::size_t m_fallbackBufferBytes = PacketFeed::kKeptBytesLimit;
  // Every frame is checked against the picture hash that the stream carries
  // for it, if any (PictureHash), before it is delivered (--verify).
  bool m_verifyHashes = true;
  // The frames of a decoder that is not the codec's reference are compared
  // with the reference decoder's (StartCheck): those of the first group of
  // pictures, and with m_verifyEvery K > 0, of every K-th.
  bool m_verifyStart = false;
  int m_verifyEvery = 0;
  FailureInjections m_injections;
  // The implementations given a HOW that needs a worker run in one whatever
  // this says.
  Isolation m_isolation = Isolation::kNone;
  int m_watchdogMs = kDefaultWatchdogMs;
  std::uint64_t m_workerMemoryMiB = kDefaultWorkerMemoryMiB;  // 0: not bounded
  bool m_verbose = false;  // a worker's FFmpeg log to standard error too
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_DECODEREQUEST_H

// EncoderSession: one opened encoder fed from a frame source, one packet at
// a time, as the encoder trials drive it (EncoderTrials.cpp): in the host's
// process (EncoderRun there) or in a worker process (IsolatedEncoderRun).
// The session converts each frame to the encoder's pixel format, makes the
// rehearsed failures happen at their frame, and collects the statistics of
// pass 1 that come with the packets.
//
//   int got = session.NextPacket(*packet);  // 1 a packet, 0 the end, < 0 failed
//   if (got < 0) { reason = session.FailureText(got); }
//   WorkerOutcome outcome = session.Close();
#ifndef ZELTRA_MEDIA_HOST_ENCODERSESSION_H
#define ZELTRA_MEDIA_HOST_ENCODERSESSION_H

#include <cstdint>
#include <optional>
#include <string>

#include "FailureInjection.h"
#include "FfmpegHandles.h"
#include "FrameSource.h"
#include "JobLog.h"
#include "PixelConverter.h"
#include "Stopwatch.h"
#include "WorkerProtocol.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

namespace Zeltra {
namespace MediaHost {

// Where a session's frames come from, and what is rehearsed on them.
struct EncoderFeed {
  FrameSource* m_source = nullptr;
  // Pass 1's statistics are appended here; null: not collected.
  std::string* m_statsOut = nullptr;
  // A reported failure ("fail") instead of taking this frame.
  std::int64_t m_failingFrame = FailureInjections::kNoFrame;
  // A fault made to happen in the worker when it would take m_faultFrame.
  WorkerFault m_fault = WorkerFault::kNone;
  std::int64_t m_faultFrame = FailureInjections::kNoFrame;
  int m_faultMs = 0;
};

class EncoderSession {
 public:
  // What NextPacket returns when the worker died, hung or sent a malformed
  // message: FailureText() says which.
  static constexpr int kWorkerFailed = FFERRTAG('Z', 'W', 'R', 'K');

  // Frames are converted to the pixel format and size of `context`, the
  // encoder's, opened.
  EncoderSession(const AVCodecContext& context, const EncoderFeed& feed);
  virtual ~EncoderSession() = default;
  EncoderSession(const EncoderSession&) = delete;
  EncoderSession& operator=(const EncoderSession&) = delete;

  // Puts the next packet into `packet` and returns 1, returns 0 when every
  // frame is encoded, or returns a negative code: FFmpeg's or
  // kWorkerFailed.
  int NextPacket(AVPacket& packet);

  // The opened encoder's context, or the host's copy of what the muxer
  // needs of it.
  virtual const AVCodecContext& Context() const noexcept = 0;
  // Why NextPacket returned `error`.
  std::string FailureText(int error) const;
  // Whether the failure was rehearsed (--inject-failure).
  bool InjectedFailure() const noexcept { return m_injectedFailure; }
  // Whether every frame has been sent and the encoder has given all it had.
  bool Ended() const noexcept { return m_ended; }
  std::int64_t FramesSent() const noexcept { return m_sent; }
  std::int64_t Packets() const noexcept { return m_packets; }
  // The size of the packets so far.
  std::uint64_t Bytes() const noexcept { return m_bytes; }
  // Since the first NextPacket, with the encoder open.
  double ElapsedMs() const noexcept { return m_watch ? m_watch->ElapsedMs() : 0; }
  // Ends the session; the encoder's context stays for Context(). How its
  // worker ended, if it had one: a failure at the close is recorded there,
  // and is not the attempt's.
  virtual WorkerOutcome Close() = 0;

 protected:
  // avcodec_receive_packet and avcodec_send_frame of the encoder, with
  // their codes, or kWorkerFailed.
  virtual int Receive(AVPacket& packet) = 0;
  virtual int Send(const AVFrame* frame) = 0;
  // The encoder's statistics after the last Receive, or at the end; null
  // when it gave none.
  virtual const char* Statistics() const = 0;
  // Makes the rehearsed `fault` happen in the worker; 1 when the session
  // goes on (kSlow), else a negative code.
  virtual int Inject(WorkerFault fault, int ms) = 0;
  // Waits for what the encoder has not answered yet: 1 when packets or its
  // end came that Receive gives, 0 when nothing did, or a negative code.
  virtual int Settle() { return 0; }
  // Why Receive, Send or Inject returned `error`.
  virtual std::string ErrorText(int error) const { return AvErrorText(error); }

 private:
  void TakeFinalStatistics();

  std::optional<Stopwatch> m_watch;
  EncoderFeed m_feed;
  PixelConverter m_converter;
  std::int64_t m_sent = 0;
  std::int64_t m_packets = 0;
  std::uint64_t m_bytes = 0;
  bool m_flushed = false;
  bool m_ended = false;
  bool m_statsPerPacket = false;
  bool m_injectedFailure = false;
  bool m_reportedInjection = false;  // the "fail" of m_failingFrame
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_ENCODERSESSION_H

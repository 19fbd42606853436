// IsolatedDecoderRun: a decoder session whose decoder runs in a worker
// process (WorkerZygote, DecoderWorker). The host reads the packets and
// sends them ahead of the worker's need, a few in flight (kPacketsAhead,
// and at most kBytesAhead bytes of them unless one alone is more); the
// worker times them as the ffmpeg program does, decodes, and sends each
// frame as it comes out, in its shared frame pool, which the host's frames
// refer to without a copy (or, while the host holds half the pool, with
// one copy out of it, so that the pool never runs dry). The frames that a
// worker decodes ahead are bounded by the packets in flight and its pool.
//
// A worker that dies, does not answer within the watchdog's deadline, or
// sends a message that breaks the protocol's limits fails the session with
// what happened: "crashed: SIGSEGV at frame 30", "exited with status 3 at
// open", "hung: no frame for 2000 ms after packet 41". The deadline of
// every exchange is the larger of the floor (--watchdog) and
// kWatchdogMultiple times the longest the worker has taken for a frame so
// far, so that a slow but steady decoder is never cut off.
//
// A run beside another decoder (Settings::m_beside) is fed the packets
// from the feed's first kept one by Peek(), its own place apart from the
// feed's, and answers the open on the way: FallbackDecoder opens the
// decoder on more threads beside the one-thread trial this way, polls it
// for its frames while the trial serves, and lets it take over (Resume)
// once caught up.
//
//   auto run = IsolatedDecoderRun::Open(input, feed, settings, log, reason, outcome);
//   while (run->NextFrame(*frame) == 1) { ... }
//   outcome = run->Close();
#ifndef ZELTRA_MEDIA_HOST_ISOLATEDDECODERRUN_H
#define ZELTRA_MEDIA_HOST_ISOLATEDDECODERRUN_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "DecoderSession.h"
#include "MediaInput.h"
#include "PacketFeed.h"
#include "StartCheck.h"
#include "Stopwatch.h"
#include "WorkerChannel.h"
#include "WorkerEnding.h"

namespace Zeltra {
namespace MediaHost {

class HostFramePool;

class IsolatedDecoderRun : public DecoderSession {
 public:
  static constexpr double kWatchdogMultiple = 8;
  // The packets sent and not yet known to be given to the decoder, at most.
  static constexpr std::size_t kPacketsAhead = 8;
  static constexpr std::size_t kBytesAhead = std::size_t{96} << 10;

  struct Settings {
    const AVCodec* m_codec = nullptr;
    int m_threads = 0;
    std::int64_t m_maxPixels = 0;
    bool m_uncropped = false;  // frames come out with their cropping still to apply
    // The layout of the packets' picture hashes, which are read; null: not.
    const NalLayout* m_layout = nullptr;
    // Shown every packet sent, and the end of the stream; null: none.
    StartCheck* m_start = nullptr;
    WorkerFault m_fault = WorkerFault::kNone;  // at the open
    int m_faultMs = 0;
    bool m_verbose = false;
    std::uint64_t m_memoryBytes = 0;  // the worker's address space; 0: not bounded
    double m_watchdogMs = 0;          // the deadline's floor
    // The frames the stream has delivered so far, for the reasons.
    const std::int64_t* m_delivered = nullptr;
    // Fed by Peek() from the feed's first kept packet, the open not waited
    // for; until Resume().
    bool m_beside = false;
    // The worker's FFmpeg messages go to the capture of this mark; null:
    // to the unmarked one.
    const void* m_logMark = nullptr;
  };

  // What Poll() returns when no frame has come yet, and what NextFrame()
  // and Poll() return when a run beside another no longer has its next
  // packet kept.
  static constexpr int kNotYet = AVERROR(EAGAIN);
  static constexpr int kPacketGone = AVERROR(ENOBUFS);

  // The deadline of an exchange after frames that took at most
  // `longestFrameMs` each.
  static double Deadline(double floorMs, double longestFrameMs) noexcept;

  // A worker with the codec opened; null when it failed, with `reason` and
  // how the worker ended in `outcome`.
  static std::unique_ptr<IsolatedDecoderRun> Open(const MediaInput& input, PacketFeed& feed,
                                                  const Settings& settings, const LogCapture& log,
                                                  std::string& reason, WorkerOutcome& outcome);

  ~IsolatedDecoderRun() override;

  int NextFrame(AVFrame& frame) override;
  // As NextFrame(), but kNotYet rather than waiting for the worker.
  int Poll(AVFrame& frame);
  // Beside another: the number of the first packet not sent, whether the
  // end of the stream is, and the run from now on fed from the feed (put
  // at NextPacket()), its packets shown to `start`, its messages unmarked.
  std::uint64_t NextPacket() const noexcept { return m_peekNext; }
  bool TookEnd() const noexcept { return m_flushed; }
  void Resume(StartCheck* start) noexcept;
  // Sends no more than its first kPacketsAhead packets in all, as the
  // packets in flight allow, and takes nothing; false when the worker
  // failed or the next packet is no longer kept.
  bool SendFirstPackets();
  // Its worker's messages go to the capture of `mark` from now on.
  void Mark(const void* mark) noexcept { m_settings.m_logMark = mark; }
  std::int64_t Tag(const AVFrame& frame) const noexcept override;
  std::int64_t Refused() const noexcept override { return m_refused; }
  // The packets that the worker has given its decoder, as it last said.
  std::int64_t PacketsSent() const noexcept override { return m_taken; }
  int Threads() const noexcept override { return m_threads; }
  const HashSearch* HashOf(const AVFrame& frame) const override {
    return m_hashes.Find(Tag(frame));
  }
  std::string Failure(int code, const LogCapture& log) const override;
  int Inject(WorkerFault fault, int ms) override;
  WorkerOutcome Close() override;

  IsolatedDecoderRun(const MediaInput& input, PacketFeed& feed, const Settings& settings, int pid,
                     int fd);

 private:
  using Phase = WorkerPhase;
  // Sends one message within `deadlineMs`; false when the worker hung (and
  // is ended). A worker that is gone is told by the next Receive, after
  // the messages it left.
  bool Send(MessageType type, const std::string& body, Phase phase, double deadlineMs);
  // The worker's next reply, its log lines on the way, a frame's buffer
  // mapped and checked, within `deadlineMs` of `since`; false when the
  // worker failed (m_failure says how).
  bool Receive(Phase phase, double deadlineMs, const DeadlineWatch& since, WorkerReply& reply);
  // Sends `type` and takes replies until the one of kind `answer`; the
  // decoder's replies that come before it are kept for NextFrame when
  // `keep`, else dropped.
  bool Ask(MessageType type, const std::string& body, Phase phase, double deadlineMs,
           ReplyKind answer, bool keep, WorkerReply& reply);
  // Sends the next packets, or the end of the stream, while the packets in
  // flight allow and the last sent is before packet `before`; false when
  // the worker failed.
  bool SendAhead(std::int64_t before = INT64_MAX);
  // The phase of the decoding: the drain once the decoder has been given
  // every packet and the end of the stream is sent.
  Phase Decoding() const noexcept;
  // The watchdog's deadline while frames are awaited.
  double FrameDeadline() const noexcept;
  bool Hung(Phase phase, double deadlineMs);
  bool Malformed(Phase phase, const std::string& problem);
  bool TakeFrame(const WorkerFrame& shared, AVFrame& frame);
  bool SendReleases();
  int Frame(AVFrame& frame, bool wait);
  // The worker is ended: killed unless it has ended, and waited for.
  void EndWorker(Phase phase, const std::string& what);
  std::string Where(Phase phase) const;
  std::string OutOfMemory(Phase phase) const;

  const AVStream& m_stream;
  PacketFeed& m_feed;
  Settings m_settings;
  int m_pid;
  HostChannel m_channel;
  std::shared_ptr<HostFramePool> m_pool;
  PacketPtr m_packet;
  std::int64_t m_lastTag = 0;  // of the last packet sent
  // The packets sent that the worker has not said it took, by tag, and
  // their bytes.
  std::deque<std::pair<std::int64_t, std::size_t>> m_inFlight;
  std::size_t m_bytesInFlight = 0;
  std::int64_t m_seenTaken = 0;        // the last packet taken in any reply read
  std::int64_t m_taken = 0;            // the same as of the last reply handed on
  std::int64_t m_framesTaken = 0;      // frames handed on
  std::int64_t m_framesTakenSaid = 0;  // the same as the worker was last told
  std::deque<WorkerReply> m_kept;      // replies read ahead of NextFrame
  std::int64_t m_refused = 0;
  int m_threads = 1;
  PacketHashes m_hashes;
  bool m_flushed = false;    // the end of the stream is sent
  bool m_sendsFail = false;  // the worker's end of the socket is gone
  bool m_stopped = false;    // the worker said the stream ended or its decoder failed
  int m_stopCode = 0;        // and what NextFrame returns from then on
  bool m_ended = false;      // the worker process is gone

  // Beside another: the open's answer is still to come; the next packet
  // to send, and whether it is no longer kept.
  bool m_opening = false;
  std::uint64_t m_peekNext = 0;
  bool m_peekGone = false;

  std::string m_failure;
  WorkerOutcome m_outcome;
  double m_longestFrameMs = 0;
  DeadlineWatch m_sinceFrame;  // for the watchdog, on the steady clock
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_ISOLATEDDECODERRUN_H

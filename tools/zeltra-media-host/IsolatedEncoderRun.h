// IsolatedEncoderRun: an encoder session whose encoder runs in a worker
// process (WorkerZygote, EncoderWorker). The host converts each frame and
// copies it, the one copy, into a buffer of its frame pool, memfd mappings
// that the worker maps too; the worker encodes it where it lies and sends
// the packets back, with what the muxer needs of the opened encoder
// (codec parameters with extradata, time base, frame rate) and the
// statistics of pass 1.
//
// A worker that dies, does not answer within the watchdog's deadline, or
// sends a message that breaks the protocol's limits fails the session with
// what happened: "crashed: SIGSEGV at frame 30", "exited with status 3 at
// open", "hung: no packet for 5000 ms after frame 41" (the frames the
// encoder had taken). The deadline of every exchange is the larger of the
// floor (--watchdog) and kWatchdogMultiple times the longest exchange so
// far: an encoder keeps frames back (its look-ahead), so a frame may give
// no packet and the drain at the end many.
//
//   auto run = IsolatedEncoderRun::Open(std::move(context), feed, settings, log, reason, outcome);
//   while (run->NextPacket(*packet) == 1) { ... }
//   outcome = run->Close();
#ifndef ZELTRA_MEDIA_HOST_ISOLATEDENCODERRUN_H
#define ZELTRA_MEDIA_HOST_ISOLATEDENCODERRUN_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "EncoderProtocol.h"
#include "EncoderSession.h"
#include "FfmpegLog.h"
#include "Stopwatch.h"
#include "WorkerChannel.h"
#include "WorkerEnding.h"

namespace Zeltra {
namespace MediaHost {

class IsolatedEncoderRun : public EncoderSession {
 public:
  static constexpr double kWatchdogMultiple = 8;

  struct Settings {
    WorkerFault m_fault = WorkerFault::kNone;  // at the open
    int m_faultMs = 0;
    bool m_verbose = false;
    std::uint64_t m_memoryBytes = 0;  // the worker's address space; 0: not bounded
    double m_watchdogMs = 0;          // the deadline's floor
    std::string m_statsFile;          // the encoder's `stats` option; empty: none
  };

  // A worker with the encoder of `context` (set up, not opened) opened;
  // null when it failed, with `reason` and how the worker ended in
  // `outcome`.
  static std::unique_ptr<IsolatedEncoderRun> Open(CodecContextPtr context, const EncoderFeed& feed,
                                                  const Settings& settings, const LogCapture& log,
                                                  std::string& reason, WorkerOutcome& outcome);

  IsolatedEncoderRun(CodecContextPtr context, const EncoderFeed& feed, Settings settings, int pid,
                     int fd);
  ~IsolatedEncoderRun() override;

  const AVCodecContext& Context() const noexcept override { return *m_context; }
  WorkerOutcome Close() override;

 protected:
  int Receive(AVPacket& packet) override;
  int Send(const AVFrame* frame) override;
  const char* Statistics() const override;
  int Inject(WorkerFault fault, int ms) override;
  int Settle() override;
  std::string ErrorText(int error) const override;

 private:
  using Phase = WorkerPhase;
  struct Buffer {
    void* m_map = nullptr;
    std::uint64_t m_bytes = 0;
    bool m_busy = false;  // the worker's encoder holds it
  };

  // Sends one message (Post), and takes the packets and the reply that
  // answer it, the worker's log lines on the way (Await); false when the
  // worker failed (m_failure says how). A frame is posted, and its answer
  // awaited once the next frame is ready, so that the host makes the next
  // frame while the worker encodes this one.
  bool Post(MessageType type, const std::string& body, Phase phase, int passFd = -1);
  bool Await(EncoderReply& reply);
  bool Exchange(MessageType type, const std::string& body, Phase phase, EncoderReply& reply);
  double DeadlineOf(Phase phase) const;
  bool Hung(Phase phase, double deadline);
  // The frame being encoded, for the reasons.
  std::string FrameNow() const;
  // The worker is ended: killed unless it has ended, and waited for.
  void EndWorker(Phase phase, const std::string& what);
  bool Malformed(Phase phase, const std::string& problem);
  std::string Where(Phase phase) const;
  std::string OutOfMemory(Phase phase) const;
  // A buffer of the pool not held by the worker, with its memfd in `fd`
  // when the worker has not got it yet; -1 when there is none.
  int FreeBuffer(int& fd);
  // The host's mappings of the pool's buffers go (the worker keeps its own).
  void UnmapBuffers() noexcept;
  // The code of a reply after a frame, the end or a receive.
  int Status(const EncoderReply& reply);

  CodecContextPtr m_context;  // not opened: the worker's state, for the muxer
  Settings m_settings;
  int m_pid;
  HostChannel m_channel;
  std::vector<Buffer> m_buffers;
  std::uint64_t m_bufferBytes = 0;
  EncoderFrame m_layout;  // of every frame in a buffer
  std::deque<EncodedPacket> m_packets;
  int m_status = AVERROR(EAGAIN);  // what the encoder wants once m_packets are taken
  std::string m_statistics;
  bool m_hasStatistics = false;
  bool m_flushed = false;
  bool m_awaiting = false;  // the answer to the message posted last
  Phase m_awaitedPhase = Phase::kOpen;
  bool m_frameAwaited = false;  // the message posted last is a frame,
  std::int64_t m_inFlight = 0;  // this one, from 0
  bool m_ended = false;         // the worker process is gone
  std::string m_failure;
  WorkerOutcome m_outcome;
  double m_longestMs = 0;  // of an exchange, from the send or a packet to what came next
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_ISOLATEDENCODERRUN_H

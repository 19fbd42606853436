// FallbackDecoder: the frames of one video stream, from the first candidate
// of the trial order that serves, and from the next one whenever the serving
// decoder fails, at any frame: no frame is lost or delivered twice.
//
//   FallbackDecoder decoder(input, request, policy, codecId, candidates, job);
//   while (decoder.Next(*frame)) { use frame; av_frame_unref(frame.get()); }
//
// A candidate is tried until its first frame, on one thread: some decoders
// open and then fail on their first packet, and a decoder with frame
// threads gives no frame before it has had a packet for each of them. As
// the trial opens, the same codec is opened on the threads asked for beside
// it (BesideRun) and fed the same packets from the start on a thread of its
// own, while the trial delivers; once the next frame it gives is the next
// to deliver, it takes over and the trial is closed, so that no packet is
// decoded twice on the way to the frames. It fails alone: the trial goes on
// serving. An attempt in a worker process has the decoder on more threads
// in a second worker, opened beside the trial's and sent the same packets
// from the start, its frames polled for while the trial serves, and taking
// over the same way. A decoder whose frames do not tell their packets is
// instead opened again on the threads after its first frame, fed from the
// start point on the host's thread, the frames delivered already dropped
// (Rethread). With no packets
// kept (--fallback-buffer 0) nothing can be fed again, so each candidate
// opens with the threads asked for. When the
// serving decoder fails, the next candidate is opened and fed from the
// start point that PacketFeed kept, and the frames it gives again are
// dropped: each frame is known by the packet it was decoded from (which
// libavcodec hands on to the frame) and its place among that packet's
// frames, so that timestamps that repeat, skip or go backwards lose no
// frame and double none. An
// implementation whose every codec failed is restricted in the policy for
// the rest of the run. Every attempt and every switch after the first frame
// goes into the job. The frames carry the timestamps that the ffmpeg
// program gives them (FfmpegInputTimestamps), so that raw streams
// have timestamps too.
//
// The packets up to the decoder on more threads taking over are kept for
// it however small the fallback buffer (PacketFeed::Hold), up to
// PacketFeed's default limit.
//
// Where the stream carries picture hashes (HEVC's, PictureHash) and the
// request verifies them, every frame is compared with its hash before it
// is delivered, uncropped as the hash covers it, then cropped as libavcodec
// would. A frame that does not match fails an implementation that is not
// the codec's reference decoder at that frame (ReferenceDecoders), as any
// failure does; one of the reference decoder is damage in the stream,
// counted in the job and delivered as decoded. After the first frame the
// next few frames are decoded ahead and their hashes computed on threads of
// their own meanwhile, so that the checks cost little of the throughput;
// each is still delivered only once its check is done.
//
// With a start check (StartCheck, --verify start), the frames of the
// groups of pictures checked are held until the codec's reference decoder,
// fed the same packets, has given its own; a frame of another
// implementation that differs fails it at that frame, as a hash does.
#ifndef ZELTRA_MEDIA_HOST_FALLBACKDECODER_H
#define ZELTRA_MEDIA_HOST_FALLBACKDECODER_H

#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <proc/PolicyDefault.h>

extern "C" {
#include <libavutil/mem.h>
}

#include "Candidates.h"
#include "DecodeRequest.h"
#include "DecoderSession.h"
#include "FfmpegHandles.h"
#include "FfmpegLog.h"
#include "IsolatedDecoderRun.h"
#include "JobLog.h"
#include "MediaInput.h"
#include "PacketFeed.h"
#include "PictureHash.h"
#include "StartCheck.h"
#include "Stopwatch.h"

namespace Zeltra {
namespace MediaHost {

class BesideRun;

// A frame that the decoder beside the trial gave, with the tag of its
// packet; or, without a frame, how it ended (as DecoderSession::NextFrame).
struct BesideOutput {
  FramePtr m_frame;
  int m_got = 1;
  std::int64_t m_tag = 0;
};

class FallbackDecoder {
 public:
  // `job` takes the attempts and switches; `policy` the restrictions.
  FallbackDecoder(MediaInput& input, const DecodeRequest& request, Proc::PolicyDefault& policy,
                  std::string codecId, const CandidateSet& candidates, Job& job);
  ~FallbackDecoder();
  FallbackDecoder(const FallbackDecoder&) = delete;
  FallbackDecoder& operator=(const FallbackDecoder&) = delete;

  // Puts the stream's next frame into `frame` and returns true, or returns
  // false at the end. Throws MediaError when every candidate left failed or
  // a fallback cannot be fed.
  bool Next(AVFrame& frame);

  // The attempts from now on are of pass `pass` of a transcode.
  void SetPass(int pass) noexcept { m_pass = pass; }

  // The decoding errors counted so far for the serving attempt.
  const LogCapture& Log() const noexcept { return m_log; }

 private:
  // A frame decoded ahead of delivery with its check, or what ended the
  // serving decoder's frames (no frame: m_got, or an injected failure).
  struct Ahead {
    FramePtr m_frame;
    int m_got = 1;
    bool m_fails = false;        // an injected failure at this frame
    bool m_workerFault = false;  // a fault injected into the worker at this frame, m_got its end
    bool m_garbled = false;
    HashSearch m_hash;                                   // from the frame's packet
    HashCheck m_check = HashCheck::kMatches;             // when computed at once
    std::vector<std::future<bool>> m_pendingComponents;  // each on a thread of its own
  };

  bool NextFrame(AVFrame& frame);
  // How many frames may be decoded ahead of the one to deliver.
  std::size_t Lookahead() const;
  // Decodes the next frame (or finds the end) into m_ahead, and starts its
  // check; a frame delivered already is dropped instead.
  void DecodeAhead();
  void StartCheck(Ahead& ahead);
  // Opens the candidates from m_current on until one opens.
  void OpenNext();
  // Ends the serving attempt with `reason`, and starts feeding the next.
  void Fail(std::string reason, bool injected);
  // The serving codec again on the threads asked for, when it takes them,
  // fed from the start point on the host's thread.
  void Rethread();
  // The serving codec on the threads asked for, opened beside the
  // one-thread trial as it opens and fed the same packets from the start on
  // a thread of its own (BesideRun), or in a worker of its own when the
  // trial runs in one.
  void StartBeside();
  void StartBesideWorker(const std::string& name, const AVCodec& codec);
  // Gives the decoder beside the trial its packets, drops the frames it
  // gives again and takes over at its first frame not delivered.
  void TendBeside();
  // The packets it is given ahead of what it took, at most.
  static constexpr std::size_t kBesideGiven = 32;
  // Gives it packets until `most` wait to be taken; false when the feed no
  // longer has the next.
  bool GiveBeside(std::size_t most);
  // Whether the decoder beside the trial may read packets ahead of the
  // trial's first frame: from a file, not from a pipe.
  bool ReadsAhead() const;
  // Its decoder serves from its next frame, given in `outputs`, on.
  void TakeOver(std::deque<BesideOutput> outputs);
  // The same for the decoder beside the trial in a worker: it drops the
  // frames it gives again, polled for while the trial delivers, and takes
  // over at its first frame not delivered.
  void TendBesideWorker();
  void TakeOverWorker(FramePtr frame);
  // Shows `start` the packets from `fedTrial` on that only the decoder
  // beside the trial took, up to `next`, and the end if it took it.
  void ShowBesidePackets(MediaHost::StartCheck* start, std::uint64_t fedTrial, std::uint64_t next,
                         bool tookEnd);
  // The settings of a worker for `codec` of `name` on `threads`.
  IsolatedDecoderRun::Settings WorkerSettings(const std::string& name, const AVCodec& codec,
                                              int threads, WorkerFault fault);
  void DropBeside() noexcept;
  // After a restart: which delivered frames the packets fed again give.
  void BeginCatchUp();
  bool AlreadyDelivered(const DecoderSession& run, const AVFrame& frame) noexcept;
  // `codec` of the implementation `name` opened on `threads`, in a worker
  // when it is isolated; null with the reason when it failed.
  std::unique_ptr<DecoderSession> OpenSession(const std::string& name, const AVCodec& codec,
                                              int threads, WorkerFault fault, std::string& reason,
                                              WorkerOutcome& outcome);
  // Whether the attempts of `name` with `codec` run in a worker.
  bool Isolates(const std::string& name, const AVCodec& codec) const;
  // Zeroes the chroma planes of `frame`, to be delivered as frame `number`,
  // when the serving implementation is made to garble it; returns whether
  // it was.
  bool Garble(AVFrame& frame, std::int64_t number);
  // The check of the frame to deliver next against its picture hash; false
  // when that failed the serving attempt.
  bool Verify(Ahead& ahead);
  // The start check for a decoder of `name`, or null without one.
  MediaHost::StartCheck* StartFor(const std::string& name);
  // Whether the frame to deliver next waits for the reference's.
  bool WaitsForReference() const;
  // The frame to deliver next compared with the reference's; false when
  // it differed and failed the serving attempt.
  bool CompareWithReference(Ahead& ahead);
  void Deliver(const AVFrame& frame);
  void CloseAttempt();
  // Restricts the serving implementation when no codec of its is left.
  void RestrictWhenLast();
  Attempt& Serving() noexcept { return m_job.m_attempts.back(); }

  MediaInput& m_input;
  const DecodeRequest& m_request;
  Proc::PolicyDefault& m_policy;
  std::string m_codecId;
  Job& m_job;
  std::vector<std::pair<std::string, const AVCodec*>> m_order;
  std::size_t m_current = 0;  // into m_order
  PacketFeed m_feed;
  LogCapture m_log;
  // While a decoder beside the trial catches up: its messages and the
  // trial's, apart from the input's, which stay in m_log.
  LogCapture m_besideLog{LogCapture::Marked{}};
  LogCapture m_trialLog{LogCapture::Marked{}};
  std::unique_ptr<DecoderSession> m_run;
  int m_slowMs = 0;                // a rehearsed slow decoder: how late each frame is
  std::deque<FramePtr> m_pending;  // frames decoded ahead, not yet delivered
  Stopwatch m_attemptWatch;
  bool m_attemptOpen = false;  // the serving attempt is not closed yet
  Stopwatch m_switchWatch;
  bool m_rethreadDue = false;
  int m_pass = 0;
  // After a restart: the frames delivered already are dropped.
  bool m_catchingUp = false;
  // The frames delivered, by the number (from 1) of the packet each was
  // decoded from, for the packets still kept; and those still to come
  // again in a catch-up.
  std::map<std::int64_t, int> m_deliveredTags;
  std::map<std::int64_t, int> m_toSkip;
  // For a decoder that does not tell the packet: by count for frames
  // without timestamps, else up to the last timestamp delivered.
  std::int64_t m_toDrop = 0;
  std::int64_t m_delivered = 0;
  std::int64_t m_lastTimestamp = AV_NOPTS_VALUE;
  // Picture hashes: checked when m_verifying, the packets' NAL units laid
  // out as m_layout says.
  bool m_verifying = false;
  NalLayout m_layout;
  std::unique_ptr<AVMD5, void (*)(void*)> m_md5{nullptr, av_free};
  std::size_t m_frameBytes = 0;  // of the last frame checked
  std::deque<Ahead> m_ahead;     // the frames to deliver next, in order

  // With --verify start, where the codec has a reference decoder.
  std::unique_ptr<MediaHost::StartCheck> m_startCheck;

  // The decoder beside the trial, while it catches up; the number of the
  // next packet to give it, whether it was given the end, and the frames
  // delivered that it is still to give (by their packets' tags).
  // Last, so that it ends before what it uses.
  std::unique_ptr<BesideRun> m_beside;
  bool m_besideTried = false;  // for the serving attempt: no Rethread() then
  std::uint64_t m_besideNext = 0;
  bool m_besideGivenEnd = false;
  bool m_besideGave = false;  // a frame, so far
  std::map<std::int64_t, int> m_besideSkip;
  // The decoder beside the trial in a worker, while it catches up, and the
  // frames it gave so far.
  std::unique_ptr<IsolatedDecoderRun> m_besideWorker;
  std::int64_t m_besideGiven = 0;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_FALLBACKDECODER_H

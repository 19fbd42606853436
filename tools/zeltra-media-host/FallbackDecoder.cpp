#include "FallbackDecoder.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "CodecTable.h"
#include "FfmpegInputTimestamps.h"
#include "IsolatedDecoderRun.h"
#include "ReferenceDecoders.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace Zeltra {
namespace MediaHost {

// Where a DecoderRun beside a trial takes its packets from.
class PacketQueue {
 public:
  virtual ~PacketQueue() = default;
  // Puts the next packet into `packet` and its number (from 0, in the
  // order read) into `number` and returns 1, returns 0 at the end of the
  // stream, or -1 once stopped. Waits for a packet.
  virtual int Take(AVPacket& packet, std::uint64_t& number) = 0;
};

// An opened decoder fed from the input, one frame at a time, its frames
// timed as the ffmpeg program times them. With `layout`, the picture hash
// of every packet is read and kept until its frame comes out, which names
// its packet by its tag. With `start`, every packet is shown to the start
// check too. Beside a trial, it is fed from a PacketQueue on a thread of
// its own, and opened there (Open), until it takes over and is fed from
// the feed (Resume).
class DecoderRun : public DecoderSession {
 public:
  // What NextFrame returns when its PacketQueue was stopped.
  static constexpr int kStopped = FFERRTAG('Z', 'S', 'T', 'P');

  DecoderRun(const MediaInput& input, PacketFeed& feed, CodecContextPtr context,
             const NalLayout* layout, StartCheck* start, PacketQueue* queue = nullptr)
      : m_feed(feed),
        m_context(std::move(context)),
        m_packet(AllocatePacket()),
        m_timestamps(input.Format(), input.Stream()),
        m_layout(layout),
        m_start(start),
        m_queue(queue) {}

  // Opens its context, allocated and set up but not opened yet; FFmpeg's
  // result.
  int Open() { return avcodec_open2(m_context.get(), m_context->codec, nullptr); }

  // The messages that its context logs are those of the marked capture
  // `mark` (LogCapture::SetMark).
  void Mark(LogCapture& mark) noexcept { m_context->opaque = &mark; }

  // Fed from the feed from now on, the packets shown to `start`.
  void Resume(StartCheck* start) noexcept {
    m_queue = nullptr;
    m_start = start;
  }

  const HashSearch* HashOf(const AVFrame& frame) const override {
    return m_hashes.Find(Tag(frame));
  }

  int NextFrame(AVFrame& frame) override {
    for (;;) {
      const int received = avcodec_receive_frame(m_context.get(), &frame);
      if (received == 0) {
        m_timestamps.AfterFrame(frame, *m_context);
        return 1;
      }
      if (received == AVERROR_EOF) {
        return 0;
      }
      if (received == AVERROR_INVALIDDATA) {
        ++m_refused;
        continue;
      }
      if (received != AVERROR(EAGAIN)) {
        return received;
      }
      // A drained decoder answers AVERROR_EOF; one that still asks for
      // input after the flush has nothing more to give.
      if (m_flushed) {
        return 0;
      }
      int sent = 0;
      std::int64_t tag = 0;
      bool fed = false;
      if (m_queue != nullptr) {
        std::uint64_t number = 0;
        const int taken = m_queue->Take(*m_packet, number);
        if (taken < 0) {
          return kStopped;
        }
        tag = static_cast<std::int64_t>(number) + 1;
        fed = taken == 1;
      } else {
        tag = static_cast<std::int64_t>(m_feed.Position()) + 1;
        fed = m_feed.Next(*m_packet);
      }
      if (fed) {
        m_timestamps.BeforeSend(*m_packet, *m_context);
        // libavcodec hands the value on to the frames decoded from the
        // packet, in output order and across frame threads.
        m_context->reordered_opaque = tag;
        m_lastTag = tag;
        if (m_layout != nullptr) {
          m_hashes.Keep(*m_packet, m_lastTag, *m_layout);
        }
        if (m_start != nullptr) {
          m_start->Sent(m_packet.get(), tag);
        }
        sent = avcodec_send_packet(m_context.get(), m_packet.get());
        av_packet_unref(m_packet.get());
        ++m_packetsSent;
      } else {
        m_timestamps.BeforeFlush(*m_context);
        if (m_start != nullptr) {
          m_start->Sent(nullptr, 0);
        }
        sent = avcodec_send_packet(m_context.get(), nullptr);
        m_flushed = true;
      }
      if (sent == AVERROR_INVALIDDATA) {
        ++m_refused;
      } else if (sent < 0) {
        return sent;
      }
    }
  }

  std::int64_t PacketsSent() const noexcept override { return m_packetsSent; }
  std::int64_t Tag(const AVFrame& frame) const noexcept override {
    return frame.reordered_opaque >= 1 && frame.reordered_opaque <= m_lastTag
               ? frame.reordered_opaque
               : 0;
  }
  std::int64_t Refused() const noexcept override { return m_refused; }
  int Threads() const noexcept override { return m_context->thread_count; }
  std::string Failure(int code, const LogCapture& log) const override {
    return FailureReason(code, log);
  }
  // Faults other than a reported failure need a worker: never asked for.
  int Inject(WorkerFault /*fault*/, int /*ms*/) override { return 1; }
  WorkerOutcome Close() override { return {}; }

 private:
  PacketFeed& m_feed;
  CodecContextPtr m_context;
  PacketPtr m_packet;
  std::int64_t m_packetsSent = 0;
  std::int64_t m_lastTag = 0;
  std::int64_t m_refused = 0;
  bool m_flushed = false;
  FfmpegInputTimestamps m_timestamps;
  const NalLayout* m_layout;
  StartCheck* m_start;
  PacketQueue* m_queue;
  PacketHashes m_hashes;
};

// A decoder of the serving codec on the threads asked for, opened beside
// the one-thread trial that gave the first frame and fed the same packets
// from the stream's start on a thread of its own, while the trial goes on
// delivering. The host's thread gives it the packets (Give), as many ahead
// of the trial as it takes; its frames wait, in order and with their
// packets' tags, for the host's thread to drop those delivered already and
// to take over at the first that is not (FallbackDecoder::TendBeside).
class BesideRun : public PacketQueue {
 public:
  using Output = BesideOutput;

  // `context` is set up and not opened yet: it opens on the run's thread.
  // `failsAtOpen` and `failingFrame` rehearse a failure (its open, or as it
  // gives that frame of the stream).
  BesideRun(const MediaInput& input, PacketFeed& feed, CodecContextPtr context,
            const NalLayout* layout, bool failsAtOpen, std::int64_t failingFrame)
      : m_run(std::make_unique<DecoderRun>(input, feed, std::move(context), layout, nullptr, this)),
        m_failsAtOpen(failsAtOpen),
        m_failingFrame(failingFrame),
        m_thread([this] { Decode(); }) {}
  ~BesideRun() override { Stop(); }
  BesideRun(const BesideRun&) = delete;
  BesideRun& operator=(const BesideRun&) = delete;

  int Take(AVPacket& packet, std::uint64_t& number) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopped || !m_packets.empty() || m_ended; });
    if (m_stopped) {
      return -1;
    }
    if (m_packets.empty()) {
      m_endTaken = true;
      return 0;
    }
    av_packet_move_ref(&packet, m_packets.front().get());
    m_packets.pop_front();
    number = m_next++;
    m_changed.notify_all();
    return 1;
  }

  // The next packet, numbered one after the last given; the end.
  void Give(PacketPtr packet) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_packets.push_back(std::move(packet));
    m_changed.notify_all();
  }
  void GiveEnd() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
  }
  // The packets given and not taken yet.
  std::size_t Waiting() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets.size();
  }

  // The frames given since the last call. With `wait`, waits first until
  // there is one, the run has ended, or it has fewer than `fewest` packets
  // left to take.
  std::deque<Output> Outputs(bool wait, std::size_t fewest) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (wait) {
      m_changed.wait(lock, [this, fewest] {
        return !m_outputs.empty() || m_finished || (!m_ended && m_packets.size() < fewest);
      });
    }
    std::deque<Output> outputs;
    outputs.swap(m_outputs);
    m_changed.notify_all();
    return outputs;
  }

  // Ends its thread. The frames it gave meanwhile are still in Outputs().
  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_stopped = true;
      m_changed.notify_all();
    }
    if (m_thread.joinable()) {
      m_thread.join();
    }
  }

  // After Stop(): the number of the first packet it did not take, whether
  // it took the end, and the decoder, to be fed from the feed on the host's
  // thread from then on, its packets shown to `start`.
  std::uint64_t NextPacket() const noexcept { return m_next; }
  bool TookEnd() const noexcept { return m_endTaken; }
  std::unique_ptr<DecoderSession> Release(StartCheck* start) {
    m_run->Resume(start);
    return std::move(m_run);
  }

 private:
  // Frames given and not taken yet, at most: it waits for the host then.
  static constexpr std::size_t kMostOutputs = 16;

  void Decode() noexcept {
    try {
      const int opened = m_failsAtOpen ? AVERROR_EXTERNAL : m_run->Open();
      if (opened < 0) {
        Add({nullptr, opened, 0});
        return;
      }
      for (std::int64_t given = 0;; ++given) {
        {
          std::unique_lock<std::mutex> lock(m_mutex);
          m_changed.wait(lock, [this] { return m_stopped || m_outputs.size() < kMostOutputs; });
          if (m_stopped) {
            break;
          }
        }
        Output output{AllocateFrame(), 1, 0};
        output.m_got = m_run->NextFrame(*output.m_frame);
        if (output.m_got == DecoderRun::kStopped) {
          break;
        }
        if (output.m_got == 1 && given == m_failingFrame) {
          output.m_got = AVERROR_EXTERNAL;
        }
        if (output.m_got == 1) {
          output.m_tag = m_run->Tag(*output.m_frame);
        } else {
          output.m_frame.reset();
        }
        const bool last = output.m_got != 1;
        Add(std::move(output));
        if (last) {
          return;
        }
      }
    } catch (const std::exception&) {
      Add({nullptr, AVERROR(ENOMEM), 0});
      return;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
  }

  // Gives `output`; the last when it is not a frame.
  void Add(Output output) noexcept {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = m_finished || output.m_got != 1;
    m_outputs.push_back(std::move(output));
    m_changed.notify_all();
  }

  mutable std::mutex m_mutex;  // guards what follows, up to m_run
  std::condition_variable m_changed;
  std::deque<PacketPtr> m_packets;
  std::uint64_t m_next = 0;
  bool m_ended = false;
  bool m_endTaken = false;
  bool m_stopped = false;
  std::deque<Output> m_outputs;
  bool m_finished = false;
  std::unique_ptr<DecoderRun> m_run;
  bool m_failsAtOpen;
  std::int64_t m_failingFrame;
  std::thread m_thread;  // last: it starts once the rest is made
};

namespace {

// `codec` set up for the input's stream with `threads` and not opened yet,
// or null with FFmpeg's error code in `result`.
CodecContextPtr AllocateDecoder(const MediaInput& input, const AVCodec& codec, int threads,
                                std::int64_t maxPixels, bool uncropped, int& result) {
  CodecContextPtr context(avcodec_alloc_context3(&codec));
  if (!context) {
    throw std::bad_alloc();
  }
  result = avcodec_parameters_to_context(context.get(), input.Stream().codecpar);
  if (result >= 0) {
    context->pkt_timebase = input.Stream().time_base;
    context->thread_count = threads;
    context->max_pixels = maxPixels;
    context->apply_cropping = uncropped ? 0 : 1;
  }
  return result < 0 ? nullptr : std::move(context);
}

// `codec` opened on the input's stream with `threads`, or null with
// FFmpeg's error code in `result`.
CodecContextPtr OpenDecoder(const MediaInput& input, const AVCodec& codec, int threads,
                            std::int64_t maxPixels, bool uncropped, int& result) {
  CodecContextPtr context = AllocateDecoder(input, codec, threads, maxPixels, uncropped, result);
  if (context) {
    result = avcodec_open2(context.get(), &codec, nullptr);
  }
  return result < 0 ? nullptr : std::move(context);
}

// Whether `codec` decodes on more threads than one when asked to.
bool TakesThreads(const AVCodec& codec) {
  return (codec.capabilities & (AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS |
                                AV_CODEC_CAP_OTHER_THREADS)) != 0;
}

// Why a decoder gave no frame before the stream ended.
std::string EndedReason(const DecoderSession& run, const LogCapture& log) {
  std::string reason = "the stream ended";
  if (run.Refused() > 0) {
    const std::string logged = log.Reason();
    reason += ", " + std::to_string(run.Refused()) + " refused as invalid data" +
              (logged.empty() ? std::string() : " (" + logged + ")");
  }
  return reason;
}

// Throws MediaError when a decoder refused a picture for its number of
// pixels: the limit is the user's, so no other decoder is tried, whatever
// the codec, and no picture is dropped silently as damage.
void RefuseOversized(const std::string& path, const LogCapture& log, std::int64_t maxPixels,
                     std::int64_t delivered) {
  const LogCapture::PictureSize size = log.OversizedPicture();
  if (size.m_width == 0) {
    return;
  }
  const std::int64_t pixels = std::int64_t{size.m_width} * size.m_height;
  throw MediaError(path + ": frames of " + std::to_string(size.m_width) + "x" +
                   std::to_string(size.m_height) + " (" + std::to_string(pixels) +
                   " pixels) are beyond the limit of " + std::to_string(maxPixels) +
                   " pixels (--max-pixels), refused after " + std::to_string(delivered) +
                   (delivered == 1 ? " frame" : " frames"));
}

// The trial delivers this many frames at most while the decoder beside it
// catches up; from then on the host waits for that decoder, so that the
// threads asked for serve whatever the size of the frames. It also waits
// once that decoder has given a frame: its threads are filled, and it
// gives the next frames sooner than the trial would.
constexpr std::int64_t kTrialFrames = 16;

}  // namespace

FallbackDecoder::FallbackDecoder(MediaInput& input, const DecodeRequest& request,
                                 Proc::PolicyDefault& policy, std::string codecId,
                                 const CandidateSet& candidates, Job& job)
    : m_input(input),
      m_request(request),
      m_policy(policy),
      m_codecId(std::move(codecId)),
      m_job(job),
      m_feed(input, request.m_fallbackBufferBytes) {
  for (const std::string& name : job.m_selection.m_trialOrder) {
    for (const AVCodec* codec : candidates.Find(name)->m_codecs) {
      m_order.emplace_back(name, codec);
    }
  }
  // HEVC is the codec whose streams carry picture hashes that libavcodec
  // reads past.
  job.m_verifyHashes = request.m_verifyHashes;
  job.m_hashes = HashChecks();
  job.m_verifyStart = request.m_verifyStart;
  if (request.m_verifyStart) {
    const ReferenceDecoder* reference = FindReferenceDecoder(m_codecId);
    if (reference != nullptr) {
      m_startCheck = std::make_unique<MediaHost::StartCheck>(
          input, *reference, request.m_verifyEvery, request.m_maxPixels, job.m_startChecks);
    } else {
      const std::string codec =
          m_codecId.empty() ? avcodec_get_name(input.Stream().codecpar->codec_id) : m_codecId;
      job.m_startChecks.m_notChecked =
          codec + " has no reference decoder: its decoders need not agree bit for bit";
    }
  }
  m_verifying = request.m_verifyHashes && input.Stream().codecpar->codec_id == AV_CODEC_ID_HEVC;
  if (m_verifying) {
    const AVCodecParameters& parameters = *input.Stream().codecpar;
    m_layout =
        HevcNalLayout(parameters.extradata, static_cast<std::size_t>(parameters.extradata_size));
    m_md5.reset(av_md5_alloc());
    if (!m_md5) {
      throw std::bad_alloc();
    }
  }
  // Until the serving decoder runs on its threads (Rethread).
  m_feed.Hold();
}

FallbackDecoder::~FallbackDecoder() {
  DropBeside();
  // Its consumer stopped before the end, as a frame writer that failed
  // does: the attempt still gets its time and decoding errors.
  if (m_attemptOpen) {
    CloseAttempt();
  }
}

bool FallbackDecoder::Next(AVFrame& frame) {
  try {
    return NextFrame(frame);
  } catch (const MediaError& error) {
    // The input failed, not the decoder: the attempt ends with the reason.
    if (m_run && Serving().m_frames == 0) {
      Serving().m_outcome = AttemptOutcome::kFailedBeforeFirstOutput;
      Serving().m_reason = error.what();
      Serving().m_fed = m_run->PacketsSent();
      CloseAttempt();
    }
    throw;
  }
}

bool FallbackDecoder::NextFrame(AVFrame& frame) {
  for (;;) {
    if (!m_run) {
      OpenNext();
    }
    if (m_rethreadDue) {
      m_rethreadDue = false;
      if (!m_besideTried) {
        Rethread();
      }
    }
    if (m_beside) {
      TendBeside();
    } else if (m_besideWorker) {
      TendBesideWorker();
    }
    if (m_delivered > 0 && !m_beside && !m_besideWorker) {
      m_feed.EndHold();  // no decoder is opened again from the start
    }
    const std::size_t lookahead = Lookahead();
    while (m_ahead.empty() || ((m_ahead.size() < lookahead || WaitsForReference()) &&
                               m_ahead.back().m_frame && !m_ahead.back().m_fails)) {
      DecodeAhead();
    }
    Ahead next = std::move(m_ahead.front());
    m_ahead.pop_front();
    if (next.m_fails) {
      Fail("injected failure at frame " + std::to_string(m_delivered), true);
      continue;
    }
    if (next.m_workerFault) {
      Fail(m_run->Failure(next.m_got, m_log), true);
      continue;
    }
    if (!next.m_frame) {
      DropBeside();  // the trial's messages tell why it ended
      // The frames decoded before a picture refused for its size come first.
      RefuseOversized(m_input.Path(), m_log, m_request.m_maxPixels, m_delivered);
      if (next.m_got == 0 && m_delivered > 0) {
        CloseAttempt();
        return false;
      }
      Fail(next.m_got == 0 ? EndedReason(*m_run, m_log) : m_run->Failure(next.m_got, m_log), false);
      continue;
    }
    if (m_verifying) {
      if (!Verify(next)) {
        continue;
      }
      const int cropped = av_frame_apply_cropping(next.m_frame.get(), 0);
      if (cropped < 0) {
        Fail("frame " + std::to_string(m_delivered) +
                 " cannot be cropped: " + FailureReason(cropped, m_log),
             false);
        continue;
      }
    }
    if (m_startCheck && !CompareWithReference(next)) {
      continue;
    }
    av_frame_move_ref(&frame, next.m_frame.get());
    Deliver(frame);
    return true;
  }
}

std::size_t FallbackDecoder::Lookahead() const {
  // Until the first frame, and where nothing is checked, frames go out as
  // they come; after it, the hashes of the next few are computed on as many
  // threads while the decoder goes on, within a bound on the frames held.
  constexpr std::size_t kMostAhead = 8;
  constexpr std::size_t kHeldBytes = std::size_t{256} << 20;
  if (!m_verifying || m_delivered == 0 || m_frameBytes == 0) {
    return 0;
  }
  const std::size_t threads = std::max(1U, std::thread::hardware_concurrency() / 2);
  return std::max<std::size_t>(1, std::min({kMostAhead, threads, kHeldBytes / m_frameBytes}));
}

void FallbackDecoder::DecodeAhead() {
  Ahead ahead;
  ahead.m_frame = AllocateFrame();
  AVFrame& frame = *ahead.m_frame;
  if (!m_pending.empty()) {
    av_frame_move_ref(&frame, m_pending.front().get());
    m_pending.pop_front();
    ahead.m_got = 1;
  } else {
    ahead.m_got = m_run->NextFrame(frame);
  }
  if (ahead.m_got != 1) {
    ahead.m_frame.reset();
    m_ahead.push_back(std::move(ahead));
    return;
  }
  if (AlreadyDelivered(*m_run, frame)) {
    return;
  }
  // The number that the frame will have when it is delivered.
  const std::int64_t number = m_delivered + static_cast<std::int64_t>(m_ahead.size());
  const std::string& name = m_order[m_current].first;
  if (m_request.m_injections.FailingFrame(name) == number) {
    ahead.m_frame.reset();
    ahead.m_fails = true;
    m_ahead.push_back(std::move(ahead));
    return;
  }
  const FailureInjections::Injection* injection = m_request.m_injections.Find(name);
  if (injection != nullptr && !injection->m_atOpen && injection->m_fault != WorkerFault::kNone &&
      injection->m_frame == number) {
    // The fault happens in the worker as it hands over this frame.
    const int injected = m_run->Inject(injection->m_fault, injection->m_ms);
    if (injected == 1 && injection->m_fault == WorkerFault::kSlow) {
      m_slowMs = injection->m_ms;
    } else {
      ahead.m_frame.reset();
      ahead.m_got = injected == 1 ? DecoderSession::kWorkerFailed : injected;
      ahead.m_workerFault = true;
      m_ahead.push_back(std::move(ahead));
      return;
    }
  }
  ahead.m_garbled = Garble(frame, number);
  if (m_verifying) {
    StartCheck(ahead);
  }
  m_ahead.push_back(std::move(ahead));
}

void FallbackDecoder::OpenNext() {
  for (; m_current < m_order.size(); ++m_current) {
    const auto& [name, codec] = m_order[m_current];
    m_job.m_attempts.emplace_back();
    Attempt& attempt = Serving();
    attempt.m_name = name;
    attempt.m_codec = codec->name;
    attempt.m_pass = m_pass;
    m_attemptWatch = Stopwatch();
    m_log.Reset();
    const FailureInjections::Injection* injection = m_request.m_injections.Find(name);
    if (m_request.m_injections.FailsAtOpen(name)) {
      attempt.m_injected = true;
      attempt.m_reason = "injected failure at open";
    } else {
      // Until the first frame, one thread gives it soonest; a decoder that
      // takes over later goes on with the threads asked for. Without kept
      // packets the serving codec cannot be opened again on more threads
      // (Rethread), so it gets them from the start.
      const int threads = m_delivered == 0 && m_feed.Keeps() ? 1 : m_request.m_threads;
      const WorkerFault fault =
          injection != nullptr && injection->m_atOpen ? injection->m_fault : WorkerFault::kNone;
      m_slowMs = fault == WorkerFault::kSlow ? injection->m_ms : 0;
      std::string reason;
      m_run = OpenSession(name, *codec, threads, fault, reason, attempt.m_worker);
      attempt.m_openMs = m_attemptWatch.ElapsedMs();
      if (m_run) {
        attempt.m_threads = m_run->Threads();
        m_besideTried = false;
        if (threads == 1 && m_delivered == 0) {
          StartBeside();
        }
        if (m_delivered > 0) {
          BeginCatchUp();
        }
        m_attemptOpen = true;
        return;
      }
      attempt.m_injected = fault != WorkerFault::kNone && fault != WorkerFault::kSlow;
      attempt.m_reason = reason;
    }
    attempt.m_outcome = AttemptOutcome::kFailedToOpen;
    attempt.m_ms = m_attemptWatch.ElapsedMs();
    RestrictWhenLast();
  }
  if (m_delivered > 0) {
    throw MediaError(
        m_input.Path() + ": no " + m_codecId + " decoder candidate is left to take over at frame " +
        std::to_string(m_delivered) + " (" + CountAttempts(m_job.m_attempts.size()) + ")");
  }
  throw MediaError(m_input.Path() + ": every " + m_codecId + " decoder candidate failed (" +
                   CountAttempts(m_job.m_attempts.size()) + ")");
}

void FallbackDecoder::RestrictWhenLast() {
  const std::string& name = m_order[m_current].first;
  if (m_current + 1 == m_order.size() || m_order[m_current + 1].first != name) {
    m_policy.SetImplementationRestricted(m_codecId, name, true);
  }
}

void FallbackDecoder::Fail(std::string reason, bool injected) {
  Attempt& attempt = Serving();
  attempt.m_outcome = attempt.m_frames > 0 ? AttemptOutcome::kFailedAfterFirstOutput
                                           : AttemptOutcome::kFailedBeforeFirstOutput;
  if (attempt.m_frames == 0) {
    attempt.m_fed = m_run->PacketsSent();
  }
  attempt.m_injected = injected;
  CloseAttempt();
  const bool switching = m_delivered > 0;
  if (switching && (m_job.m_switches.empty() || !m_job.m_switches.back().m_to.empty())) {
    Switch change;
    change.m_frame = m_delivered;
    change.m_from = attempt.m_name;
    change.m_reason = reason;
    change.m_injected = injected;
    m_job.m_switches.push_back(std::move(change));
    m_switchWatch = Stopwatch();
  }
  attempt.m_reason = std::move(reason);
  m_ahead.clear();  // waits for the hashes being computed
  m_run.reset();
  m_pending.clear();
  m_rethreadDue = false;
  RestrictWhenLast();
  ++m_current;
  if (m_current < m_order.size() && m_feed.Fed()) {
    m_feed.Restart();
  }
}

std::unique_ptr<DecoderSession> FallbackDecoder::OpenSession(const std::string& name,
                                                             const AVCodec& codec, int threads,
                                                             WorkerFault fault, std::string& reason,
                                                             WorkerOutcome& outcome) {
  const NalLayout* layout = m_verifying ? &m_layout : nullptr;
  MediaHost::StartCheck* start = StartFor(name);
  if (Isolates(name, codec)) {
    return IsolatedDecoderRun::Open(m_input, m_feed, WorkerSettings(name, codec, threads, fault),
                                    m_log, reason, outcome);
  }
  int result = 0;
  CodecContextPtr context =
      OpenDecoder(m_input, codec, threads, m_request.m_maxPixels, m_verifying, result);
  if (!context) {
    reason = FailureReason(result, m_log);
    return nullptr;
  }
  return std::make_unique<DecoderRun>(m_input, m_feed, std::move(context), layout, start);
}

IsolatedDecoderRun::Settings FallbackDecoder::WorkerSettings(const std::string& name,
                                                             const AVCodec& codec, int threads,
                                                             WorkerFault fault) {
  IsolatedDecoderRun::Settings settings;
  settings.m_codec = &codec;
  settings.m_threads = threads;
  settings.m_maxPixels = m_request.m_maxPixels;
  settings.m_uncropped = m_verifying;
  settings.m_layout = m_verifying ? &m_layout : nullptr;
  settings.m_start = StartFor(name);
  settings.m_fault = fault;
  settings.m_faultMs = m_slowMs;
  settings.m_verbose = m_request.m_verbose;
  settings.m_memoryBytes = m_request.m_workerMemoryMiB << 20;
  settings.m_watchdogMs = m_request.m_watchdogMs;
  settings.m_delivered = &m_delivered;
  return settings;
}

bool FallbackDecoder::Isolates(const std::string& name, const AVCodec& codec) const {
  const FailureInjections::Injection* injection = m_request.m_injections.Find(name);
  if (injection != nullptr && injection->m_fault != WorkerFault::kNone) {
    return true;
  }
  switch (m_request.m_isolation) {
    case Isolation::kAll:
      return true;
    case Isolation::kHardware:
      return IsHardwareCodec(codec);
    case Isolation::kNone:
      break;
  }
  return false;
}

void FallbackDecoder::CloseAttempt() {
  DropBeside();
  m_attemptOpen = false;
  Attempt& attempt = Serving();
  if (m_run) {
    attempt.m_worker = m_run->Close();
  }
  attempt.m_ms = m_attemptWatch.ElapsedMs();
  if (attempt.m_frames == 0) {
    return;  // what it logged is in its reason
  }
  attempt.m_decodingErrors = m_log.ErrorCount() + (m_run ? m_run->Refused() : 0);
  attempt.m_errorMessages = m_log.Messages();
}

void FallbackDecoder::Rethread() {
  const auto& [name, codecPointer] = m_order[m_current];
  const AVCodec& codec = *codecPointer;
  if (m_request.m_threads == 1 || !TakesThreads(codec) || !m_feed.Keeps() ||
      m_request.m_injections.ThreadedFailsAtOpen(name)) {
    return;
  }
  std::string reason;
  WorkerOutcome outcome;
  std::unique_ptr<DecoderSession> threaded =
      OpenSession(name, codec, m_request.m_threads,
                  m_slowMs > 0 ? WorkerFault::kSlow : WorkerFault::kNone, reason, outcome);
  if (!threaded) {
    return;
  }
  const std::uint64_t position = m_feed.Position();
  try {
    m_feed.Restart();
  } catch (const MediaError&) {
    return;  // the one-thread decoder goes on
  }
  const int threads = threaded->Threads();
  FramePtr frame = AllocateFrame();
  BeginCatchUp();
  m_log.Reset();  // the packets so far are decoded again
  int got = 0;
  const std::int64_t failing = m_request.m_injections.ThreadedFailingFrame(name);
  for (std::int64_t given = 0; (got = threaded->NextFrame(*frame)) == 1; ++given) {
    if (given == failing) {
      got = AVERROR_EXTERNAL;
      break;
    }
    if (!AlreadyDelivered(*threaded, *frame)) {
      break;
    }
    av_frame_unref(frame.get());
  }
  if (got < 0) {
    m_catchingUp = false;
    m_toSkip.clear();
    if (!m_feed.RewindTo(position)) {
      throw MediaError(m_input.Path() + ": cannot go on decoding: the packets after the first " +
                       "frame outgrew the fallback buffer (--fallback-buffer)");
    }
    return;
  }
  // The threaded decoder has caught up with the one-thread one: it takes
  // over, its next frame held for the caller.
  m_run = std::move(threaded);
  Serving().m_threads = threads;
  if (got == 1) {
    m_pending.push_back(std::move(frame));
  }
}

void FallbackDecoder::StartBeside() {
  const auto& [name, codec] = m_order[m_current];
  if (m_request.m_threads == 1 || !TakesThreads(*codec) || !m_feed.Keeps() ||
      m_feed.Position() != m_feed.FirstKept()) {
    return;
  }
  if (Isolates(name, *codec)) {
    StartBesideWorker(name, *codec);
    return;
  }
  m_besideTried = true;
  int result = 0;
  CodecContextPtr context = AllocateDecoder(m_input, *codec, m_request.m_threads,
                                            m_request.m_maxPixels, m_verifying, result);
  if (!context) {
    return;  // the trial goes on serving
  }
  // Its messages, from its threads and FFmpeg's, and the trial's are
  // counted apart, for the one that goes on to have them.
  m_besideLog.Reset();
  m_besideLog.SetMark(&m_besideLog);
  context->opaque = &m_besideLog;
  m_trialLog.Reset();
  m_trialLog.SetMark(&m_trialLog);
  static_cast<DecoderRun&>(*m_run).Mark(m_trialLog);  // not isolated: in the host's process
  m_besideSkip = m_deliveredTags;
  m_besideNext = m_feed.Position();
  m_besideGivenEnd = false;
  m_besideGave = false;
  m_beside = std::make_unique<BesideRun>(m_input, m_feed, std::move(context),
                                         m_verifying ? &m_layout : nullptr,
                                         m_request.m_injections.ThreadedFailsAtOpen(name),
                                         m_request.m_injections.ThreadedFailingFrame(name));
  // From a file it has its first packets at once, so that it fills its
  // threads while the trial decodes the first frame; from a pipe only once
  // that frame is out.
  if (ReadsAhead() && !GiveBeside(kBesideGiven)) {
    DropBeside();
  }
}

bool FallbackDecoder::ReadsAhead() const {
  // A pipe's next packets may not have been written yet.
  const AVIOContext* io = m_input.Format().pb;
  return io != nullptr && (io->seekable & AVIO_SEEKABLE_NORMAL) != 0;
}

void FallbackDecoder::StartBesideWorker(const std::string& name, const AVCodec& codec) {
  m_besideTried = true;
  if (m_request.m_injections.ThreadedFailsAtOpen(name)) {
    return;  // the trial goes on serving
  }
  IsolatedDecoderRun::Settings settings = WorkerSettings(
      name, codec, m_request.m_threads, m_slowMs > 0 ? WorkerFault::kSlow : WorkerFault::kNone);
  // The packets that it alone took are shown to the start check when it
  // takes over.
  settings.m_start = nullptr;
  settings.m_beside = true;
  // Its messages and the trial's are counted apart, for the one that goes
  // on to have them.
  settings.m_logMark = &m_besideLog;
  std::string reason;
  WorkerOutcome outcome;
  m_besideWorker = IsolatedDecoderRun::Open(m_input, m_feed, settings, m_log, reason, outcome);
  if (!m_besideWorker) {
    return;  // the trial goes on serving
  }
  m_besideLog.Reset();
  m_besideLog.SetMark(&m_besideLog);
  m_trialLog.Reset();
  m_trialLog.SetMark(&m_trialLog);
  static_cast<IsolatedDecoderRun&>(*m_run).Mark(&m_trialLog);  // the trial is isolated too
  m_besideSkip = m_deliveredTags;
  m_besideGave = false;
  m_besideGiven = 0;
}

void FallbackDecoder::TendBesideWorker() {
  // Until the trial's first frame is out, a decoder on frame threads is
  // sent its first few packets only (SendFirstPackets), from a
  // file: it gives no frame before it has one packet for each thread, and
  // it starts on those, whereas all of its threads decoding in a fresh
  // process beside the trial made the trial's first frame some 8 ms later
  // at 1080p. A decoder with threads of its own (dav1d) was slower to catch
  // up when sent packets early; it is sent none, nor is any from a pipe,
  // where reading ahead could wait for the writer. On its threads it
  // catches up within a few frames.
  const bool first = m_delivered == 0;
  const AVCodec& codec = *m_order[m_current].second;
  if (first && ((codec.capabilities & AV_CODEC_CAP_FRAME_THREADS) == 0 || !ReadsAhead())) {
    return;
  }
  if (first) {
    // The first frame is the trial's, whichever is the faster.
    if (!m_besideWorker->SendFirstPackets()) {
      DropBeside();
    }
    return;
  }
  const std::string& name = m_order[m_current].first;
  FramePtr frame = AllocateFrame();
  for (;;) {
    // As for the decoder beside the trial in process (TendBeside), and
    // while the trial has had packets that it has not: the feed lets go of
    // those before a start point that the trial has passed.
    const bool wait = m_delivered >= kTrialFrames || m_besideGave ||
                      m_feed.Position() > m_besideWorker->NextPacket();
    const int got = wait ? m_besideWorker->NextFrame(*frame) : m_besideWorker->Poll(*frame);
    if (got == IsolatedDecoderRun::kNotYet) {
      return;
    }
    if (got != 1 || m_besideGiven++ == m_request.m_injections.ThreadedFailingFrame(name)) {
      DropBeside();  // it failed, or ended with nothing new: the trial goes on
      return;
    }
    m_besideGave = true;
    const std::int64_t tag = m_besideWorker->Tag(*frame);
    if (tag == 0) {
      // Its frames do not tell their packets: it is opened again after the
      // first frame and caught up with on the host's thread.
      DropBeside();
      m_besideTried = false;
      if (m_delivered > 0) {
        Rethread();
      }
      return;
    }
    const auto skipped = m_besideSkip.find(tag);
    if (skipped == m_besideSkip.end()) {
      TakeOverWorker(std::move(frame));
      return;
    }
    if (--skipped->second == 0) {
      m_besideSkip.erase(skipped);
    }
    av_frame_unref(frame.get());
  }
}

void FallbackDecoder::TakeOverWorker(FramePtr frame) {
  const std::uint64_t fedTrial = m_feed.Position();
  if (!m_feed.RewindTo(m_besideWorker->NextPacket())) {
    DropBeside();
    return;
  }
  MediaHost::StartCheck* start = StartFor(m_order[m_current].first);
  ShowBesidePackets(start, fedTrial, m_besideWorker->NextPacket(), m_besideWorker->TookEnd());
  m_besideWorker->Resume(start);
  m_run = std::move(m_besideWorker);  // the trial's worker is killed
  m_besideSkip.clear();
  m_log.Absorb(m_besideLog);
  m_trialLog.SetMark(nullptr);
  m_trialLog.Reset();
  m_ahead.clear();
  m_pending.clear();
  m_pending.push_back(std::move(frame));
  Serving().m_threads = m_run->Threads();
}

void FallbackDecoder::ShowBesidePackets(MediaHost::StartCheck* start, std::uint64_t fedTrial,
                                        std::uint64_t next, bool tookEnd) {
  if (start == nullptr) {
    return;
  }
  const PacketPtr packet = AllocatePacket();
  for (std::uint64_t number = fedTrial; number < next; ++number) {
    if (m_feed.Peek(number, *packet) == PacketFeed::Peeked::kPacket) {
      start->Sent(packet.get(), static_cast<std::int64_t>(number) + 1);
      av_packet_unref(packet.get());
    }
  }
  if (tookEnd) {
    start->Sent(nullptr, 0);
  }
}

void FallbackDecoder::TendBeside() {
  // While waiting, it is given more packets when fewer than this are left.
  constexpr std::size_t kFewest = 8;
  if (m_delivered == 0) {
    return;  // the first frame is the trial's, whichever is the faster
  }
  for (;;) {
    const bool wait = m_delivered >= kTrialFrames || m_besideGave;
    if (m_delivered > 0 && !GiveBeside(kBesideGiven)) {
      DropBeside();
      return;
    }
    std::deque<BesideRun::Output> outputs = m_beside->Outputs(wait, kFewest);
    m_besideGave = m_besideGave || !outputs.empty();
    for (; !outputs.empty(); outputs.pop_front()) {
      const BesideRun::Output& output = outputs.front();
      if (output.m_tag == 0 && output.m_got == 1) {
        // Its frames do not tell their packets: it is opened again after
        // the first frame and caught up with on the host's thread.
        DropBeside();
        m_besideTried = false;
        if (m_delivered > 0) {
          Rethread();
        }
        return;
      }
      if (output.m_got != 1) {
        DropBeside();  // it failed, or ended with nothing new: the trial goes on
        return;
      }
      const auto skipped = m_besideSkip.find(output.m_tag);
      if (skipped == m_besideSkip.end()) {
        TakeOver(std::move(outputs));
        return;
      }
      if (--skipped->second == 0) {
        m_besideSkip.erase(skipped);
      }
    }
    if (!wait && !m_besideGave) {
      return;
    }
  }
}

bool FallbackDecoder::GiveBeside(std::size_t most) {
  while (!m_besideGivenEnd && m_beside->Waiting() < most) {
    PacketPtr packet = AllocatePacket();
    switch (m_feed.Peek(m_besideNext, *packet)) {
      case PacketFeed::Peeked::kPacket:
        m_beside->Give(std::move(packet));
        ++m_besideNext;
        break;
      case PacketFeed::Peeked::kEnd:
        m_beside->GiveEnd();
        m_besideGivenEnd = true;
        break;
      case PacketFeed::Peeked::kGone:
        return false;
    }
  }
  return true;
}

void FallbackDecoder::TakeOver(std::deque<BesideRun::Output> outputs) {
  // Its next frame is the next to deliver: the frames it gave after it, up
  // to where it stopped, follow it.
  m_beside->Stop();
  std::deque<BesideRun::Output> later = m_beside->Outputs(false, 0);
  std::deque<FramePtr> frames;
  for (auto* given : {&outputs, &later}) {
    for (BesideRun::Output& output : *given) {
      if (output.m_got < 0) {
        DropBeside();  // a failure while catching up: the trial goes on
        return;
      }
      if (output.m_got == 1) {
        frames.push_back(std::move(output.m_frame));
      }
    }
  }
  const std::uint64_t fedTrial = m_feed.Position();
  if (!m_feed.RewindTo(m_beside->NextPacket())) {
    DropBeside();
    return;
  }
  // The start check has seen the trial's packets; it sees those that only
  // the decoder beside it took.
  MediaHost::StartCheck* start = StartFor(m_order[m_current].first);
  ShowBesidePackets(start, fedTrial, m_beside->NextPacket(), m_beside->TookEnd());
  m_run = m_beside->Release(start);
  m_beside.reset();
  m_besideSkip.clear();
  // It decoded every packet the trial did: its messages are the attempt's,
  // and the trial's are not.
  m_log.Absorb(m_besideLog);
  m_trialLog.SetMark(nullptr);
  m_trialLog.Reset();
  m_ahead.clear();
  m_pending = std::move(frames);
  Serving().m_threads = m_run->Threads();
}

void FallbackDecoder::DropBeside() noexcept {
  if (!m_beside && !m_besideWorker) {
    return;
  }
  m_beside.reset();        // its thread ended, its decoder closed
  m_besideWorker.reset();  // its worker killed
  m_besideSkip.clear();
  m_besideLog.SetMark(nullptr);
  m_besideLog.Reset();
  m_log.Absorb(m_trialLog);  // the trial's messages are the attempt's
}

void FallbackDecoder::BeginCatchUp() {
  m_catchingUp = true;
  m_toDrop = m_feed.Timed() ? 0 : m_delivered;
  // The packets fed again start at the first kept: only frames decoded from
  // them can come out again.
  const auto fedAgain = static_cast<std::int64_t>(m_feed.FirstKept()) + 1;
  m_toSkip.clear();
  m_toSkip.insert(m_deliveredTags.lower_bound(fedAgain), m_deliveredTags.end());
}

bool FallbackDecoder::AlreadyDelivered(const DecoderSession& run, const AVFrame& frame) noexcept {
  if (!m_catchingUp) {
    return false;
  }
  // A frame is known by the packet it was decoded from, and by how many
  // frames of that packet came before it, whatever its timestamp says:
  // timestamps repeat, go missing and go backwards. The catch-up ends with
  // the first frame not delivered yet: the frames after it in output order
  // are new too.
  const std::int64_t tag = run.Tag(frame);
  if (tag != 0) {
    const auto skipped = m_toSkip.find(tag);
    if (skipped != m_toSkip.end()) {
      if (--skipped->second == 0) {
        m_toSkip.erase(skipped);
      }
      return true;
    }
    m_catchingUp = false;
    m_toSkip.clear();
    return false;
  }
  // A decoder that does not say which packet a frame came from: by count
  // for frames without timestamps, else by timestamp.
  if (!m_feed.Timed()) {
    if (m_toDrop > 0) {
      --m_toDrop;
      return true;
    }
  } else if (frame.best_effort_timestamp != AV_NOPTS_VALUE &&
             frame.best_effort_timestamp <= m_lastTimestamp) {
    return true;
  }
  m_catchingUp = false;
  m_toSkip.clear();
  return false;
}

bool FallbackDecoder::Garble(AVFrame& frame, std::int64_t number) {
  const std::int64_t from = m_request.m_injections.GarblingFrame(m_order[m_current].first);
  const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  if (from == FailureInjections::kNoFrame || number < from || format == nullptr ||
      (format->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0) {
    return false;
  }
  // The decoder may still refer to the picture: garble a copy of it.
  if (av_frame_make_writable(&frame) < 0) {
    throw std::bad_alloc();
  }
  const bool subsampled = (format->flags & AV_PIX_FMT_FLAG_RGB) == 0;
  for (int plane = 1; plane < AV_NUM_DATA_POINTERS && frame.data[plane] != nullptr; ++plane) {
    const int bytes =
        av_image_get_linesize(static_cast<AVPixelFormat>(frame.format), frame.width, plane);
    const int rows =
        subsampled ? AV_CEIL_RSHIFT(frame.height, format->log2_chroma_h) : frame.height;
    for (int row = 0; row < rows && bytes > 0; ++row) {
      std::memset(frame.data[plane] + static_cast<std::ptrdiff_t>(row) * frame.linesize[plane], 0,
                  static_cast<std::size_t>(bytes));
    }
  }
  return true;
}

void FallbackDecoder::StartCheck(Ahead& ahead) {
  // Frames smaller than this are hashed at once: a thread of their own
  // would cost more than it saves.
  constexpr std::size_t kBytesForAThread = std::size_t{256} << 10;
  const AVFrame& frame = *ahead.m_frame;
  const HashSearch* found = m_run->HashOf(frame);
  ahead.m_hash = found == nullptr ? HashSearch() : *found;
  if (ahead.m_hash.m_status != HashSearch::kFound) {
    return;
  }
  const int bytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(frame.format), frame.width,
                                             frame.height, 1);
  m_frameBytes = bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
  if (Lookahead() == 0 || m_frameBytes < kBytesForAThread) {
    ahead.m_check = CheckPictureHash(frame, ahead.m_hash.m_hash, *m_md5);
    return;
  }
  const int components = HashableComponents(frame);
  if (components != ahead.m_hash.m_hash.m_components) {
    ahead.m_check = components == 0 ? HashCheck::kNotCheckable : HashCheck::kDiffers;
    return;
  }
  for (int component = 0; component < components; ++component) {
    ahead.m_pendingComponents.push_back(
        std::async(std::launch::async, [&frame, hash = ahead.m_hash.m_hash, component]() -> bool {
          const std::unique_ptr<AVMD5, void (*)(void*)> md5(av_md5_alloc(), av_free);
          if (!md5) {
            throw std::bad_alloc();
          }
          return ComponentMatches(frame, hash, component, *md5);
        }));
  }
}

bool FallbackDecoder::Verify(Ahead& ahead) {
  HashChecks& checks = m_job.m_hashes;
  const HashSearch& found = ahead.m_hash;
  if (found.m_status != HashSearch::kFound) {
    ++checks.m_unchecked;
    if (found.m_status != HashSearch::kNone && checks.m_problem.empty()) {
      checks.m_problem = found.m_status == HashSearch::kAmbiguous
                             ? "a packet carries the hashes of more than one picture"
                             : found.m_problem;
    }
    return true;
  }
  HashCheck check = ahead.m_check;
  for (std::future<bool>& component : ahead.m_pendingComponents) {
    if (!component.get()) {
      check = HashCheck::kDiffers;
    }
  }
  if (check == HashCheck::kNotCheckable) {
    ++checks.m_unchecked;
    return true;
  }
  if (checks.m_kind.empty()) {
    checks.m_kind = PictureHashKindName(found.m_hash.m_kind);
  }
  if (check == HashCheck::kMatches) {
    ++checks.m_checked;
    return true;
  }
  const std::string& name = m_order[m_current].first;
  if (MismatchIsDamage(m_codecId, name)) {
    ++checks.m_checked;
    ++checks.m_mismatched;
    if (checks.m_mismatchedFrames.size() < HashChecks::kListedFrames) {
      checks.m_mismatchedFrames.push_back(m_delivered);
    }
    return true;
  }
  // A frame refused is not delivered, nor counted as checked.
  Fail("frame " + std::to_string(m_delivered) + " does not match its picture hash",
       ahead.m_garbled);
  return false;
}

MediaHost::StartCheck* FallbackDecoder::StartFor(const std::string& name) {
  if (!m_startCheck) {
    return nullptr;
  }
  m_startCheck->SetComparing(!MismatchIsDamage(m_codecId, name));
  return m_startCheck.get();
}

bool FallbackDecoder::WaitsForReference() const {
  // The frames of a checked group are held until the reference decoder has
  // given its own for the same packet, within a bound on the frames held.
  constexpr std::size_t kMostHeld = 16;
  return m_startCheck && m_ahead.size() < kMostHeld && m_ahead.front().m_frame &&
         m_startCheck->Waits(m_run->Tag(*m_ahead.front().m_frame));
}

bool FallbackDecoder::CompareWithReference(Ahead& ahead) {
  const AVFrame& frame = *ahead.m_frame;
  if (m_startCheck->Compare(frame, m_run->Tag(frame), m_delivered) !=
      MediaHost::StartCheck::Result::kDiffers) {
    return true;
  }
  const StartChecks& checks = m_job.m_startChecks;
  std::string reason = "frame " + std::to_string(m_delivered) +
                       " differs from the reference decoder's (" + checks.m_referenceCodec + ")";
  if (checks.m_differingFrame == m_delivered && checks.m_uncheckedFrom >= 0) {
    reason += "; frames " + std::to_string(checks.m_uncheckedFrom) + " to " +
              std::to_string(checks.m_uncheckedTo) + " were delivered unchecked before it";
  }
  Fail(std::move(reason), ahead.m_garbled);
  return false;
}

void FallbackDecoder::Deliver(const AVFrame& frame) {
  const std::int64_t timestamp = frame.best_effort_timestamp;
  const std::int64_t tag = m_run->Tag(frame);
  m_feed.Delivered(timestamp, tag != 0 ? tag - 1 : PacketFeed::kUnknownPacket);
  if (m_beside || m_besideWorker) {
    ++m_besideSkip[tag];  // the decoder beside the trial gives it again
  }
  // What a restart can feed again starts at the first packet kept.
  if (m_feed.Keeps()) {
    if (tag != 0) {
      ++m_deliveredTags[tag];
    }
    m_deliveredTags.erase(
        m_deliveredTags.begin(),
        m_deliveredTags.lower_bound(static_cast<std::int64_t>(m_feed.FirstKept()) + 1));
  }
  if (timestamp != AV_NOPTS_VALUE) {
    m_lastTimestamp =
        m_lastTimestamp == AV_NOPTS_VALUE ? timestamp : std::max(m_lastTimestamp, timestamp);
  }
  Attempt& attempt = Serving();
  if (attempt.m_frames == 0) {
    attempt.m_outcome = AttemptOutcome::kServed;
    attempt.m_firstOutputMs = m_attemptWatch.ElapsedMs() - attempt.m_openMs;
    attempt.m_fed = m_run->PacketsSent();
    // The decoder that finishes is the one that served.
    m_job.m_servedBy = attempt.m_name;
    m_job.m_servedCodec = attempt.m_codec;
    m_job.m_served.push_back({attempt.m_name, attempt.m_codec, attempt.m_pass, m_delivered, 0});
    if (m_delivered == 0) {
      m_rethreadDue = true;
    }
  }
  ++m_job.m_served.back().m_frames;
  if (!m_job.m_switches.empty() && m_job.m_switches.back().m_to.empty()) {
    m_job.m_switches.back().m_to = attempt.m_name;
    m_job.m_switches.back().m_ms = m_switchWatch.ElapsedMs();
  }
  ++attempt.m_frames;
  ++m_delivered;
  m_job.m_peakKeptBytes = m_feed.PeakKeptBytes();
}

}  // namespace MediaHost
}  // namespace Zeltra

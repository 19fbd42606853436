#include "FallbackDecoder.h"

#include <algorithm>
#include <new>

#include "CodecTable.h"
#include "FfmpegInputTimestamps.h"
#include "IsolatedDecoderRun.h"

namespace Zeltra {
namespace MediaHost {

// An opened decoder in the host's process fed from the input, one frame at
// a time, its frames timed as the ffmpeg program times them.
class DecoderRun : public DecoderSession {
 public:
  DecoderRun(const MediaInput& input, PacketFeed& feed, CodecContextPtr context)
      : m_feed(feed),
        m_context(std::move(context)),
        m_packet(AllocatePacket()),
        m_timestamps(input.Format(), input.Stream()) {}

  // Puts the next frame into `frame` and returns 1, returns 0 when the
  // stream is over, or returns FFmpeg's negative error code. Invalid data
  // is counted and skipped.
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
      const std::int64_t tag = static_cast<std::int64_t>(m_feed.Position()) + 1;
      if (m_feed.Next(*m_packet)) {
        m_timestamps.BeforeSend(*m_packet, *m_context);
        // libavcodec hands the value on to the frames decoded from the
        // packet, in output order and across frame threads.
        m_context->reordered_opaque = tag;
        m_lastTag = tag;
        sent = avcodec_send_packet(m_context.get(), m_packet.get());
        av_packet_unref(m_packet.get());
        ++m_packetsSent;
      } else {
        m_timestamps.BeforeFlush(*m_context);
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
};

namespace {

// `codec` opened on the input's stream with `threads`, or null with
// FFmpeg's error code in `result`.
CodecContextPtr OpenDecoder(const MediaInput& input, const AVCodec& codec, int threads,
                            std::int64_t maxPixels, int& result) {
  CodecContextPtr context(avcodec_alloc_context3(&codec));
  if (!context) {
    throw std::bad_alloc();
  }
  result = avcodec_parameters_to_context(context.get(), input.Stream().codecpar);
  if (result >= 0) {
    context->pkt_timebase = input.Stream().time_base;
    context->thread_count = threads;
    context->max_pixels = maxPixels;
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
}

FallbackDecoder::~FallbackDecoder() {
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
      Rethread();
    }
    int got = 1;
    if (m_pending) {
      av_frame_move_ref(&frame, m_pending.get());
      m_pending.reset();
    } else {
      got = m_run->NextFrame(frame);
    }
    if (got == 1 && AlreadyDelivered(*m_run, frame)) {
      av_frame_unref(&frame);
      continue;
    }
    const std::string& name = m_order[m_current].first;
    if (got == 1 && m_request.m_injections.FailingFrame(name) == m_delivered) {
      av_frame_unref(&frame);
      Fail("injected failure at frame " + std::to_string(m_delivered), true);
      continue;
    }
    const FailureInjections::Injection* injection = m_request.m_injections.Find(name);
    if (got == 1 && injection != nullptr && !injection->m_atOpen &&
        injection->m_fault != WorkerFault::kNone && injection->m_frame == m_delivered) {
      // The fault happens in the worker as it hands over this frame.
      const int injected = m_run->Inject(injection->m_fault, injection->m_ms);
      if (injected == 1 && injection->m_fault == WorkerFault::kSlow) {
        m_slowMs = injection->m_ms;
      } else {
        av_frame_unref(&frame);
        Fail(m_run->Failure(injected == 1 ? DecoderSession::kWorkerFailed : injected, m_log), true);
        continue;
      }
    }
    if (got == 1) {
      Deliver(frame);
      return true;
    }
    if (got == 0 && m_delivered > 0) {
      CloseAttempt();
      return false;
    }
    Fail(got == 0 ? EndedReason(*m_run, m_log) : m_run->Failure(got, m_log), false);
  }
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
      attempt.m_injected = fault != WorkerFault::kNone && fault != WorkerFault::kSlow;
      std::string reason;
      m_run = OpenSession(name, *codec, threads, fault, reason, attempt.m_worker);
      attempt.m_openMs = m_attemptWatch.ElapsedMs();
      if (m_run) {
        attempt.m_injected = false;
        if (m_delivered > 0) {
          BeginCatchUp();
        }
        m_attemptOpen = true;
        return;
      }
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
  m_run.reset();
  m_pending.reset();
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
  if (Isolates(name, codec)) {
    IsolatedDecoderRun::Settings settings;
    settings.m_codec = &codec;
    settings.m_threads = threads;
    settings.m_maxPixels = m_request.m_maxPixels;
    settings.m_fault = fault;
    settings.m_faultMs = m_slowMs;
    settings.m_verbose = m_request.m_verbose;
    settings.m_memoryBytes = m_request.m_workerMemoryMiB << 20;
    settings.m_watchdogMs = m_request.m_watchdogMs;
    settings.m_delivered = &m_delivered;
    return IsolatedDecoderRun::Open(m_input, m_feed, settings, m_log, reason, outcome);
  }
  int result = 0;
  CodecContextPtr context = OpenDecoder(m_input, codec, threads, m_request.m_maxPixels, result);
  if (!context) {
    reason = FailureReason(result, m_log);
    return nullptr;
  }
  return std::make_unique<DecoderRun>(m_input, m_feed, std::move(context));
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
  const AVCodec& codec = *m_order[m_current].second;
  if (m_request.m_threads == 1 || !TakesThreads(codec) || !m_feed.Keeps()) {
    return;
  }
  std::string reason;
  WorkerOutcome outcome;
  std::unique_ptr<DecoderSession> threaded =
      OpenSession(m_order[m_current].first, codec, m_request.m_threads,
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
  FramePtr frame = AllocateFrame();
  BeginCatchUp();
  m_log.Reset();  // the packets so far are decoded again
  int got = 0;
  while ((got = threaded->NextFrame(*frame)) == 1 && AlreadyDelivered(*threaded, *frame)) {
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
  if (got == 1) {
    m_pending = std::move(frame);
  }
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

void FallbackDecoder::Deliver(const AVFrame& frame) {
  const std::int64_t timestamp = frame.best_effort_timestamp;
  const std::int64_t tag = m_run->Tag(frame);
  m_feed.Delivered(timestamp, tag != 0 ? tag - 1 : PacketFeed::kUnknownPacket);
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

#include "DecodeTrials.h"

#include <algorithm>
#include <new>
#include <utility>

#include "Candidates.h"
#include "FfmpegHandles.h"
#include "FfmpegLog.h"
#include "MediaInput.h"
#include "PacketFeed.h"
#include "PolicySelection.h"
#include "Progress.h"
#include "Stopwatch.h"

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// An opened decoder fed from the input, one frame at a time.
class DecoderRun {
 public:
  DecoderRun(PacketFeed& feed, CodecContextPtr context)
      : m_feed(feed), m_context(std::move(context)), m_packet(AllocatePacket()) {}

  // Puts the next frame into `frame` and returns 1, returns 0 when the
  // stream is over, or returns FFmpeg's negative error code. Invalid data
  // is counted and skipped.
  int NextFrame(AVFrame& frame) {
    for (;;) {
      const int received = avcodec_receive_frame(m_context.get(), &frame);
      if (received == 0) {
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
      if (m_feed.Next(*m_packet)) {
        sent = avcodec_send_packet(m_context.get(), m_packet.get());
        av_packet_unref(m_packet.get());
        ++m_packetsSent;
      } else {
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

  std::int64_t PacketsSent() const noexcept { return m_packetsSent; }
  // Packets and frames that libavcodec refused as invalid data.
  std::int64_t Refused() const noexcept { return m_refused; }

 private:
  PacketFeed& m_feed;
  CodecContextPtr m_context;
  PacketPtr m_packet;
  std::int64_t m_packetsSent = 0;
  std::int64_t m_refused = 0;
  bool m_flushed = false;
};

// Why a decoder gave no frame before the stream ended.
std::string EndedReason(const DecoderRun& run, const LogCapture& log) {
  std::string reason = "the stream ended";
  if (run.Refused() > 0) {
    const std::string logged = log.Reason();
    reason += ", " + std::to_string(run.Refused()) + " refused as invalid data" +
              (logged.empty() ? std::string() : " (" + logged + ")");
  }
  return reason;
}

struct DecoderTrial {
  Attempt m_attempt;
  std::unique_ptr<DecoderRun> m_run;  // set when the decoder served
};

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

// Opens `codec` on the input's stream and decodes up to the first frame, on
// one thread: a decoder with frame threads gives no frame before it has had
// a packet for each of them, and starting them costs more than the first
// frame itself.
DecoderTrial TryDecoder(const MediaInput& input, PacketFeed& feed, const DecodeRequest& request,
                        const std::string& name, const AVCodec& codec, AVFrame& frame,
                        LogCapture& log) {
  DecoderTrial trial;
  Attempt& attempt = trial.m_attempt;
  attempt.m_name = name;
  attempt.m_codec = codec.name;
  Stopwatch watch;
  log.Reset();

  int result = 0;
  CodecContextPtr context = OpenDecoder(input, codec, 1, request.m_maxPixels, result);
  attempt.m_openMs = watch.ElapsedMs();
  if (!context) {
    attempt.m_outcome = AttemptOutcome::kFailedToOpen;
    attempt.m_reason = FailureReason(result, log);
    attempt.m_ms = watch.ElapsedMs();
    return trial;
  }

  Stopwatch first;
  auto run = std::make_unique<DecoderRun>(feed, std::move(context));
  const int got = run->NextFrame(frame);
  attempt.m_firstOutputMs = first.ElapsedMs();
  attempt.m_fed = run->PacketsSent();
  attempt.m_ms = watch.ElapsedMs();
  if (got == 1) {
    attempt.m_outcome = AttemptOutcome::kServed;
    trial.m_run = std::move(run);
  } else {
    attempt.m_outcome = AttemptOutcome::kFailedBeforeFirstOutput;
    attempt.m_reason = got == 0 ? EndedReason(*run, log) : FailureReason(got, log);
  }
  return trial;
}

// The decoder that decodes the rest of the stream after the trial's first
// frame: one of the same codec on the threads asked for, fed again from the
// first packet, its first frame (the one delivered already: decoders are
// exact) dropped. Where that decoder cannot open or gives no first frame,
// the trial's own goes on from where it was.
std::unique_ptr<DecoderRun> Rethread(const MediaInput& input, PacketFeed& feed,
                                     const DecodeRequest& request, const AVCodec& codec,
                                     std::unique_ptr<DecoderRun> single, LogCapture& log) {
  if (request.m_threads == 1 || !TakesThreads(codec)) {
    return single;
  }
  const std::size_t position = feed.Position();
  int result = 0;
  CodecContextPtr context =
      OpenDecoder(input, codec, request.m_threads, request.m_maxPixels, result);
  if (!context) {
    return single;
  }
  log.Reset();  // the packets so far are decoded again
  feed.Rewind();
  auto threaded = std::make_unique<DecoderRun>(feed, std::move(context));
  const FramePtr first = AllocateFrame();
  if (threaded->NextFrame(*first) != 1) {
    feed.RewindTo(position);
    return single;
  }
  return threaded;
}

// The duration of the video stream that the container announces in its
// headers (Matroska, MP4, FLV), counted from zero in the stream's time base,
// or AV_NOPTS_VALUE when it announces none. Durations that libavformat
// estimated from the timestamps at the end of the file (MPEG streams) or
// from the bit rate say nothing about a cut; nor does the whole file's
// duration when other streams could make it longer. Where a container
// counts its duration from the stream's start instead, comparing it with
// timestamps that count from zero errs on the side of a complete file.
std::int64_t AnnouncedDuration(const AVFormatContext& format, const AVStream& stream) {
  if (format.duration_estimation_method != AVFMT_DURATION_FROM_STREAM) {
    return AV_NOPTS_VALUE;
  }
  if (stream.duration > 0) {
    return stream.duration;
  }
  if (format.nb_streams == 1 && format.duration > 0) {
    return av_rescale_q(format.duration, AVRational{1, AV_TIME_BASE}, stream.time_base);
  }
  return AV_NOPTS_VALUE;
}

// Fails when the decoded frames end more than a frame before the duration
// that the container announces: the file was cut short.
void CheckComplete(const MediaInput& input, std::int64_t lastTimestamp, std::int64_t frames) {
  const AVStream& stream = input.Stream();
  const std::int64_t announced = AnnouncedDuration(input.Format(), stream);
  const AVRational rate =
      stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
  if (announced == AV_NOPTS_VALUE || lastTimestamp == AV_NOPTS_VALUE || rate.num <= 0) {
    return;
  }
  const std::int64_t frameDuration = av_rescale_q(1, av_inv_q(rate), stream.time_base);
  if (lastTimestamp + 2 * frameDuration > announced) {
    return;
  }
  const auto seconds = [&stream](std::int64_t timestamp) {
    return Fixed(static_cast<double>(timestamp) * av_q2d(stream.time_base), 2) + " s";
  };
  throw MediaError(input.Path() + ": truncated: " + std::to_string(frames) +
                   " frames decoded, up to " + seconds(lastTimestamp + frameDuration) + " of the " +
                   seconds(announced) + " that the container announces");
}

// Decodes the rest of the stream after the first frame, counting every
// frame in the job.
void DecodeRest(const MediaInput& input, Job& job, DecoderRun& run, AVFrame& frame) {
  const Attempt& served = job.m_attempts.back();
  job.m_frames = 1;
  std::int64_t lastTimestamp = frame.best_effort_timestamp;
  Progress progress(input.Path() + ": decoding");
  for (;;) {
    av_frame_unref(&frame);
    const int got = run.NextFrame(frame);
    if (got == 0) {
      break;
    }
    if (got < 0) {
      throw MediaError(input.Path() + ": " + served.m_name + " (" + served.m_codec +
                       ") failed after " + std::to_string(job.m_frames) +
                       " frames: " + AvErrorText(got));
    }
    if (frame.best_effort_timestamp != AV_NOPTS_VALUE) {
      lastTimestamp = lastTimestamp == AV_NOPTS_VALUE
                          ? frame.best_effort_timestamp
                          : std::max(lastTimestamp, frame.best_effort_timestamp);
    }
    progress.Update(++job.m_frames);
  }
  CheckComplete(input, lastTimestamp, job.m_frames);
}

void RefuseLargeFrames(const std::string& path, const AVCodecParameters& parameters,
                       std::int64_t maxPixels) {
  const std::int64_t pixels = std::int64_t{parameters.width} * parameters.height;
  if (pixels > maxPixels) {
    throw MediaError(path + ": frames of " + std::to_string(parameters.width) + "x" +
                     std::to_string(parameters.height) + " (" + std::to_string(pixels) +
                     " pixels) are beyond the limit of " + std::to_string(maxPixels) +
                     " pixels (--max-pixels)");
  }
}

void Decode(Proc::PolicyDefault& policy, const PolicyOptions& options, const DecodeRequest& request,
            const CandidateFinder& findCandidates, Job& job) {
  const std::string& path = job.m_file;
  Stopwatch total;
  Stopwatch probe;
  LogCapture log;
  MediaInput input(path, request.m_stream);
  job.m_probeMs = probe.ElapsedMs();
  job.m_stream = input.Choice();

  const AVCodecParameters& parameters = *input.Stream().codecpar;
  job.m_streamCodec = avcodec_get_name(parameters.codec_id);
  job.m_width = parameters.width;
  job.m_height = parameters.height;
  const std::string codecId = PolicyCodecId(parameters.codec_id);
  if (codecId.empty()) {
    throw MediaError(path + ": stream #" + std::to_string(job.m_stream.m_index) +
                     " is of a codec that libavcodec does not know");
  }
  RefuseLargeFrames(path, parameters, request.m_maxPixels);
  job.m_codecId = codecId;

  const CandidateSet candidates = findCandidates(CodecKind::kDecoder, codecId);
  job.m_candidates = candidates.m_candidates;
  if (candidates.m_candidates.empty()) {
    throw MediaError(path + ": no " + codecId + " decoder on this machine");
  }
  job.m_optionsMs = ApplyOptions(policy, codecId, options);
  job.m_selection = SelectTrialOrder(policy, codecId, candidates.Names(), nullptr);
  if (job.m_selection.m_trialOrder.empty()) {
    throw MediaError(path + ": the policy switched off every " + codecId + " decoder candidate");
  }

  PacketFeed feed(input);
  const FramePtr frame = AllocateFrame();
  for (const std::string& name : job.m_selection.m_trialOrder) {
    for (const AVCodec* codec : candidates.Find(name)->m_codecs) {
      DecoderTrial trial = TryDecoder(input, feed, request, name, *codec, *frame, log);
      job.m_attempts.push_back(trial.m_attempt);
      if (trial.m_run) {
        job.m_toFirstOutputMs = total.ElapsedMs();
        job.m_servedBy = name;
        job.m_servedCodec = codec->name;
        const std::unique_ptr<DecoderRun> run =
            Rethread(input, feed, request, *codec, std::move(trial.m_run), log);
        feed.StopKeeping();
        DecodeRest(input, job, *run, *frame);
        Attempt& served = job.m_attempts.back();
        served.m_decodingErrors = log.ErrorCount() + run->Refused();
        served.m_errorMessages = log.Messages();
        if (request.m_strict && served.m_decodingErrors > 0) {
          throw MediaError(path + ": damaged: " + std::to_string(served.m_decodingErrors) +
                           " decoding errors (--strict)");
        }
        return;
      }
      if (feed.Fed()) {
        feed.Rewind();
      }
    }
    policy.SetImplementationRestricted(codecId, name, true);
  }
  throw MediaError(path + ": every " + codecId + " decoder candidate failed (" +
                   CountAttempts(job.m_attempts.size()) + ")");
}

}  // namespace

Job DecodeInput(Proc::PolicyDefault& policy, const PolicyOptions& options,
                const DecodeRequest& request, const CandidateFinder& findCandidates) {
  Job job;
  job.m_kind = CodecKind::kDecoder;
  job.m_file = request.m_input;
  try {
    Decode(policy, options, request, findCandidates, job);
  } catch (const MediaError& error) {
    job.m_error = error.what();
  }
  return job;
}

}  // namespace MediaHost
}  // namespace Zeltra

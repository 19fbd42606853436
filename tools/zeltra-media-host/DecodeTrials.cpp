#include "DecodeTrials.h"

#include <algorithm>
#include <new>
#include <utility>

#include "Candidates.h"
#include "FfmpegHandles.h"
#include "FfmpegInputTimestamps.h"
#include "MediaInput.h"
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
  DecoderRun(MediaInput& input, CodecContextPtr context)
      : m_input(input),
        m_context(std::move(context)),
        m_packet(AllocatePacket()),
        m_timestamps(input.Format(), input.Stream()) {}

  // Puts the next frame into `frame` and returns 1, returns 0 when the
  // stream is over, or returns FFmpeg's negative error code.
  int NextFrame(AVFrame& frame) {
    for (;;) {
      const int received = avcodec_receive_frame(m_context.get(), &frame);
      if (received == 0) {
        m_timestamps.AfterFrame(frame, *m_context);
        return 1;
      }
      if (received == AVERROR_EOF) {
        return 0;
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
      if (m_input.ReadPacket(*m_packet)) {
        m_timestamps.BeforeSend(*m_packet, *m_context);
        sent = avcodec_send_packet(m_context.get(), m_packet.get());
        av_packet_unref(m_packet.get());
        ++m_packetsSent;
      } else {
        m_timestamps.BeforeFlush(*m_context);
        sent = avcodec_send_packet(m_context.get(), nullptr);
        m_flushed = true;
      }
      if (sent < 0) {
        return sent;
      }
    }
  }

  std::int64_t PacketsSent() const noexcept { return m_packetsSent; }

 private:
  MediaInput& m_input;
  CodecContextPtr m_context;
  PacketPtr m_packet;
  std::int64_t m_packetsSent = 0;
  bool m_flushed = false;
  // Frames get the timestamps that the ffmpeg program gives them.
  FfmpegInputTimestamps m_timestamps;
};

struct DecoderTrial {
  Attempt m_attempt;
  std::unique_ptr<DecoderRun> m_run;  // set when the decoder served
};

// Opens `codec` on the input's stream and decodes up to the first frame.
DecoderTrial TryDecoder(MediaInput& input, const std::string& name, const AVCodec& codec,
                        AVFrame& frame) {
  DecoderTrial trial;
  Attempt& attempt = trial.m_attempt;
  attempt.m_name = name;
  attempt.m_codec = codec.name;
  Stopwatch watch;

  CodecContextPtr context(avcodec_alloc_context3(&codec));
  if (!context) {
    throw std::bad_alloc();
  }
  int result = avcodec_parameters_to_context(context.get(), input.Stream().codecpar);
  if (result >= 0) {
    context->pkt_timebase = input.Stream().time_base;
    result = avcodec_open2(context.get(), &codec, nullptr);
  }
  attempt.m_openMs = watch.ElapsedMs();
  if (result < 0) {
    attempt.m_outcome = AttemptOutcome::kFailedToOpen;
    attempt.m_reason = AvErrorText(result);
    attempt.m_ms = watch.ElapsedMs();
    return trial;
  }

  Stopwatch first;
  auto run = std::make_unique<DecoderRun>(input, std::move(context));
  const int got = run->NextFrame(frame);
  attempt.m_firstOutputMs = first.ElapsedMs();
  attempt.m_fed = run->PacketsSent();
  attempt.m_ms = watch.ElapsedMs();
  if (got == 1) {
    attempt.m_outcome = AttemptOutcome::kServed;
    trial.m_run = std::move(run);
  } else {
    attempt.m_outcome = AttemptOutcome::kFailedBeforeFirstOutput;
    attempt.m_reason = got == 0 ? "the stream ended" : AvErrorText(got);
  }
  return trial;
}

// The end of the video stream that the container announces in its headers
// (Matroska, MP4), in the stream's time base, or AV_NOPTS_VALUE when it
// announces none. Durations that libavformat estimated from the timestamps
// at the end of the file (MPEG streams) or from the bit rate say nothing
// about a cut; nor does the whole file's duration when other streams could
// make it longer.
std::int64_t AnnouncedEnd(const AVFormatContext& format, const AVStream& stream) {
  if (format.duration_estimation_method != AVFMT_DURATION_FROM_STREAM) {
    return AV_NOPTS_VALUE;
  }
  const std::int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
  if (stream.duration > 0) {
    return start + stream.duration;
  }
  if (format.nb_streams == 1 && format.duration > 0) {
    return start + av_rescale_q(format.duration, AVRational{1, AV_TIME_BASE}, stream.time_base);
  }
  return AV_NOPTS_VALUE;
}

// Fails when the decoded frames end more than a frame before the end that
// the container announces: the file was cut short.
void CheckComplete(const MediaInput& input, std::int64_t lastTimestamp, std::int64_t frames) {
  const AVStream& stream = input.Stream();
  const std::int64_t announcedEnd = AnnouncedEnd(input.Format(), stream);
  const AVRational rate =
      stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
  if (announcedEnd == AV_NOPTS_VALUE || lastTimestamp == AV_NOPTS_VALUE || rate.num <= 0) {
    return;
  }
  const std::int64_t frameDuration = av_rescale_q(1, av_inv_q(rate), stream.time_base);
  if (lastTimestamp + 2 * frameDuration > announcedEnd) {
    return;
  }
  const auto seconds = [&stream](std::int64_t timestamp) {
    return Fixed(static_cast<double>(timestamp) * av_q2d(stream.time_base), 2) + " s";
  };
  throw MediaError(input.Path() + ": truncated: " + std::to_string(frames) +
                   " frames decoded, up to " + seconds(lastTimestamp + frameDuration) + " of the " +
                   seconds(announcedEnd) + " that the container announces");
}

// Decodes the rest of the stream after the first frame, counting every
// frame in `frames` and writing it to `writer` unless it is null.
void DecodeRest(const MediaInput& input, const Attempt& served, DecoderRun& run, AVFrame& frame,
                std::int64_t& frames, FrameWriter* writer) {
  frames = 1;
  if (writer != nullptr) {
    writer->Write(frame);
  }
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
                       ") failed after " + std::to_string(frames) + " frames: " + AvErrorText(got));
    }
    if (writer != nullptr) {
      writer->Write(frame);
    }
    if (frame.best_effort_timestamp != AV_NOPTS_VALUE) {
      lastTimestamp = lastTimestamp == AV_NOPTS_VALUE
                          ? frame.best_effort_timestamp
                          : std::max(lastTimestamp, frame.best_effort_timestamp);
    }
    progress.Update(++frames);
  }
  CheckComplete(input, lastTimestamp, frames);
}

void Decode(Proc::PolicyDefault& policy, const CandidateFinder& findCandidates, FrameWriter* frames,
            Job& job) {
  const std::string& path = job.m_file;
  Stopwatch total;
  Stopwatch probe;
  MediaInput input(path);
  job.m_probeMs = probe.ElapsedMs();

  const AVCodecParameters& parameters = *input.Stream().codecpar;
  job.m_streamCodec = avcodec_get_name(parameters.codec_id);
  job.m_width = parameters.width;
  job.m_height = parameters.height;
  const std::string* codecId = PolicyCodecId(parameters.codec_id);
  if (codecId == nullptr) {
    throw MediaError(path + ": no decoder candidate for its " + job.m_streamCodec +
                     " stream: the policy has no codec id for it");
  }
  job.m_codecId = *codecId;

  const CandidateSet candidates = findCandidates(CodecKind::kDecoder, *codecId);
  job.m_candidates = candidates.m_candidates;
  if (candidates.m_candidates.empty()) {
    throw MediaError(path + ": no " + *codecId + " decoder candidate on this machine");
  }
  job.m_selection = SelectTrialOrder(policy, *codecId, candidates.Names(), nullptr);
  if (job.m_selection.m_trialOrder.empty()) {
    throw MediaError(path + ": the policy switched off every " + *codecId + " decoder candidate");
  }

  const FramePtr frame = AllocateFrame();
  for (const std::string& name : job.m_selection.m_trialOrder) {
    for (const AVCodec* codec : candidates.Find(name)->m_codecs) {
      DecoderTrial trial = TryDecoder(input, name, *codec, *frame);
      job.m_attempts.push_back(trial.m_attempt);
      if (trial.m_run) {
        job.m_toFirstOutputMs = total.ElapsedMs();
        job.m_servedBy = name;
        job.m_servedCodec = codec->name;
        if (frames != nullptr) {
          frames->Start(input.Format(), input.Stream());
        }
        DecodeRest(input, trial.m_attempt, *trial.m_run, *frame, job.m_frames, frames);
        if (frames != nullptr) {
          job.m_framesOut = frames->Finish();
        }
        return;
      }
      if (input.Consumed()) {
        Stopwatch rewind;
        input.Reopen();
        job.m_attempts.back().m_ms += rewind.ElapsedMs();
      }
    }
    policy.SetImplementationRestricted(*codecId, name, true);
  }
  throw MediaError(path + ": every " + *codecId + " decoder candidate failed (" +
                   CountAttempts(job.m_attempts.size()) + ")");
}

}  // namespace

Job DecodeInput(Proc::PolicyDefault& policy, const std::string& path,
                const CandidateFinder& findCandidates, FrameWriter* frames) {
  Job job;
  job.m_kind = CodecKind::kDecoder;
  job.m_file = path;
  try {
    Decode(policy, findCandidates, frames, job);
  } catch (const MediaError& error) {
    job.m_error = error.what();
  }
  return job;
}

}  // namespace MediaHost
}  // namespace Zeltra

#include "EncoderTrials.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include <conf/IFormatCodec.h>
#include <core/Property.h>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
}

#include "Candidates.h"
#include "CodecTable.h"
#include "EncoderSession.h"
#include "FfmpegHandles.h"
#include "FfmpegLog.h"
#include "IsolatedEncoderRun.h"
#include "MediaOutput.h"
#include "PixelConverter.h"
#include "PolicySelection.h"
#include "Progress.h"
#include "SecondPassPlan.h"
#include "StatisticsDirectory.h"
#include "Stopwatch.h"

namespace Zeltra {
namespace MediaHost {
namespace {

// The pass mode of a multi-pass request: any value but the one-pass mode.
const char* const kMultiPassMode = "multi_pass";

enum class PassRole { kOnly, kFirst, kSecond };

// Where pass 1 leaves its statistics and pass 2 finds them.
struct Statistics {
  std::string m_file;  // libx264: its `stats` option; empty for the other encoders
  std::string m_text;  // the other encoders: stats_out of pass 1, stats_in of pass 2
};

// Whether `codec` keeps its multi-pass statistics in a file it names itself.
bool TakesStatsFile(const AVCodec& codec) {
  const AVClass* options = codec.priv_class;
  return options != nullptr &&
         av_opt_find2(&options, "stats", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ, nullptr) != nullptr;
}

// Gives the encoder, whose pixel format is set, what the source's pictures
// mean, as the ffmpeg program does: their aspect ratio, colour (the range
// as the conversion to the encoder's pixel format leaves it) and field
// order. MJPEG says which field is stored first by naming both.
void CopyPictureProperties(const FrameShape& shape, AVCodecContext& context) {
  const PictureProperties& properties = shape.m_properties;
  context.sample_aspect_ratio = properties.m_sampleAspectRatio;
  context.color_range =
      PixelConverter::RangeAfter(shape.m_format, context.pix_fmt, properties.m_colorRange);
  context.color_primaries = properties.m_colorPrimaries;
  context.color_trc = properties.m_colorTransfer;
  context.colorspace = properties.m_colorSpace;
  context.chroma_sample_location = properties.m_chromaLocation;
  context.field_order = properties.m_fieldOrder;
  if (context.codec_id == AV_CODEC_ID_MJPEG) {
    if (properties.m_fieldOrder == AV_FIELD_TB) {
      context.field_order = AV_FIELD_TT;
    } else if (properties.m_fieldOrder == AV_FIELD_BT) {
      context.field_order = AV_FIELD_BB;
    }
  }
}

// The frame rate that an encoder of `codec` runs at for frames at `rate`:
// `rate` itself, or, when the codec lists the rates it takes (MPEG-1 and
// MPEG-2) and `rate` is not one of them, the nearest of those, as the ffmpeg
// program chooses. Every frame is kept, each one frame long at that rate.
AVRational EncodingFrameRate(const AVCodec& codec, AVRational rate) {
  const AVRational* rates = codec.supported_framerates;
  if (rates == nullptr) {
    return rate;
  }
  return rates[av_find_nearest_q_idx(rate, rates)];
}

// The warning when the encoder runs at another rate than the frames'.
std::string FrameRateWarning(const AVCodecContext& encoder, AVRational rate) {
  if (av_cmp_q(encoder.framerate, rate) == 0) {
    return {};
  }
  const auto text = [](AVRational value) {
    return std::to_string(value.num) + "/" + std::to_string(value.den);
  };
  return "the input's frame rate " + text(rate) + " is not one that " + encoder.codec->name +
         " takes: encoded at the nearest, " + text(encoder.framerate) + ", every frame kept";
}

// An encoder opened in the host's process, fed from a frame source.
class EncoderRun final : public EncoderSession {
 public:
  EncoderRun(CodecContextPtr context, const EncoderFeed& feed)
      : EncoderSession(*context, feed), m_context(std::move(context)) {}

  const AVCodecContext& Context() const noexcept override { return *m_context; }
  WorkerOutcome Close() override { return {}; }

 protected:
  int Receive(AVPacket& packet) override {
    return avcodec_receive_packet(m_context.get(), &packet);
  }
  int Send(const AVFrame* frame) override { return avcodec_send_frame(m_context.get(), frame); }
  const char* Statistics() const override { return m_context->stats_out; }
  int Inject(WorkerFault /*fault*/, int /*ms*/) override { return 1; }

 private:
  CodecContextPtr m_context;
};

struct OpenedEncoder {
  std::unique_ptr<EncoderSession> m_session;  // null when the open failed
  std::string m_error;
  bool m_planRefused = false;  // the host refused pass 2 before libavcodec saw it
  WorkerOutcome m_worker;
};

// Whether the attempts of `name` with `codec` run in a worker.
bool Isolates(const std::string& name, const AVCodec& codec, const EncodeRequest& request) {
  const FailureInjections::Injection* injection = request.m_injections.Find(name);
  if (injection != nullptr && injection->m_fault != WorkerFault::kNone) {
    return true;
  }
  switch (request.m_isolation) {
    case Isolation::kAll:
      return true;
    case Isolation::kHardware:
      return IsHardwareCodec(codec);
    case Isolation::kNone:
      return false;
  }
  return false;
}

// The encoder `codec` of the implementation `name`, set up for the request
// and the pass, opened, in a worker when it is isolated (with `openFault`
// made to happen at its open), and fed from `source`. Frames go to it in
// the codec's pixel format that loses least of the source's.
OpenedEncoder OpenEncoder(const std::string& name, const AVCodec& codec, FrameSource& source,
                          const EncodeRequest& request, bool globalHeader, PassRole role,
                          Statistics& statistics, WorkerFault openFault, int openFaultMs) {
  OpenedEncoder opened;
  const FrameShape shape = source.Shape();
  CodecContextPtr context(avcodec_alloc_context3(&codec));
  if (!context) {
    throw std::bad_alloc();
  }
  context->width = shape.m_width;
  context->height = shape.m_height;
  context->pix_fmt = PixelConverter::BestFormat(codec, shape.m_format);
  context->framerate = EncodingFrameRate(codec, shape.m_frameRate);
  context->time_base = av_inv_q(context->framerate);
  context->bit_rate = request.m_bitrateKbits * 1000;
  context->gop_size = 12;
  context->max_b_frames = 2;
  context->thread_count = request.m_threads;
  CopyPictureProperties(shape, *context);
  if (globalHeader) {
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if (role == PassRole::kFirst) {
    context->flags |= AV_CODEC_FLAG_PASS1;
  }
  if (role == PassRole::kSecond) {
    context->flags |= AV_CODEC_FLAG_PASS2;
  }
  const std::string statsFile = role != PassRole::kOnly ? statistics.m_file : std::string();
  if (role == PassRole::kSecond && statistics.m_file.empty()) {
    // CodecContextPtr frees it with the context.
    context->stats_in = av_strdup(statistics.m_text.c_str());
    if (context->stats_in == nullptr) {
      throw std::bad_alloc();
    }
    // FFmpeg's own encoders plan pass 2 while they open, and libavcodec 59
    // aborts the process when that plan fails: refuse such a pass here.
    const std::optional<SecondPassPlan> plan = PlanSecondPass(*context, statistics.m_text);
    if (plan && !plan->Fits()) {
      opened.m_error = RefusalReason(*plan, context->bit_rate);
      opened.m_planRefused = true;
      return opened;
    }
  }
  EncoderFeed feed;
  feed.m_source = &source;
  feed.m_statsOut = role == PassRole::kFirst ? &statistics.m_text : nullptr;
  feed.m_failingFrame = request.m_injections.FailingFrame(name);
  const FailureInjections::Injection* injection = request.m_injections.Find(name);
  if (injection != nullptr && !injection->m_atOpen && injection->m_fault != WorkerFault::kNone) {
    feed.m_fault = injection->m_fault;
    feed.m_faultFrame = injection->m_frame;
    feed.m_faultMs = injection->m_ms;
  }
  const LogCapture log;
  if (Isolates(name, codec, request)) {
    IsolatedEncoderRun::Settings settings;
    settings.m_fault = openFault;
    settings.m_faultMs = openFaultMs;
    settings.m_verbose = request.m_verbose;
    settings.m_memoryBytes = request.m_workerMemoryMiB << 20;
    settings.m_watchdogMs = request.m_watchdogMs;
    settings.m_statsFile = statsFile;
    opened.m_session = IsolatedEncoderRun::Open(std::move(context), feed, settings, log,
                                                opened.m_error, opened.m_worker);
    return opened;
  }
  AVDictionary* options = nullptr;
  if (!statsFile.empty() && av_dict_set(&options, "stats", statsFile.c_str(), 0) < 0) {
    throw std::bad_alloc();
  }
  const int result = avcodec_open2(context.get(), &codec, &options);
  av_dict_free(&options);
  if (result < 0) {
    opened.m_error = FailureReason(result, log);
    return opened;
  }
  opened.m_session = std::make_unique<EncoderRun>(std::move(context), feed);
  return opened;
}

// An encoder that failed after its first packet: the stream it began
// cannot go on with another encoder.
struct FailedMidStream : MediaError {
  using MediaError::MediaError;
};

struct EncoderTrial {
  Attempt m_attempt;
  std::unique_ptr<EncoderSession> m_run;  // set when the encoder served
};

EncoderTrial TryEncoder(const std::string& name, const AVCodec& codec, FrameSource& source,
                        const EncodeRequest& request, bool globalHeader, PassRole role,
                        Statistics& statistics, AVPacket& packet) {
  EncoderTrial trial;
  Attempt& attempt = trial.m_attempt;
  attempt.m_name = name;
  attempt.m_codec = codec.name;
  Stopwatch watch;
  if (request.m_injections.FailsAtOpen(name)) {
    attempt.m_injected = true;
    attempt.m_reason = "injected failure at open";
    return trial;
  }
  const FailureInjections::Injection* injection = request.m_injections.Find(name);
  const WorkerFault openFault =
      injection != nullptr && injection->m_atOpen ? injection->m_fault : WorkerFault::kNone;
  OpenedEncoder opened = OpenEncoder(name, codec, source, request, globalHeader, role, statistics,
                                     openFault, injection != nullptr ? injection->m_ms : 0);
  attempt.m_openMs = watch.ElapsedMs();
  attempt.m_worker = opened.m_worker;
  if (!opened.m_session) {
    attempt.m_outcome = AttemptOutcome::kFailedToOpen;
    attempt.m_reason = opened.m_error;
    attempt.m_injected = openFault != WorkerFault::kNone && openFault != WorkerFault::kSlow;
    attempt.m_ms = watch.ElapsedMs();
    return trial;
  }
  Stopwatch first;
  std::unique_ptr<EncoderSession> run = std::move(opened.m_session);
  const int got = run->NextPacket(packet);
  attempt.m_firstOutputMs = first.ElapsedMs();
  attempt.m_fed = run->FramesSent();
  attempt.m_ms = watch.ElapsedMs();
  // A first pass that keeps its packets to itself serves with its
  // statistics.
  const bool statisticsOnly = role == PassRole::kFirst && got == 0 && !statistics.m_text.empty();
  if (got == 1 || statisticsOnly) {
    attempt.m_outcome = AttemptOutcome::kServed;
    trial.m_run = std::move(run);
  } else {
    attempt.m_outcome = AttemptOutcome::kFailedBeforeFirstOutput;
    attempt.m_reason =
        got == 0 ? "every frame was sent and no packet came out" : run->FailureText(got);
    attempt.m_injected = run->InjectedFailure();
    attempt.m_worker = run->Close();
  }
  return trial;
}

// Runs `run` to the end; each packet goes to `sink` (which takes its
// reference) or, without one, is dropped. The packet in `packet` on entry
// is the first, unless the run has ended already. An encoder that fails
// now cannot be swapped for another without breaking the stream: its
// attempt is marked failed and FailedMidStream ends the run.
void EncodeRest(Job& job, EncoderSession& run, AVPacket& packet, MediaOutput* sink,
                const std::string& label, std::int64_t expectedFrames) {
  if (run.Ended()) {
    return;
  }
  Progress progress(job.m_file + ": " + label, expectedFrames);
  for (;;) {
    if (sink != nullptr) {
      sink->Write(packet);
    }
    av_packet_unref(&packet);
    progress.Update(run.FramesSent());
    const int got = run.NextPacket(packet);
    if (got == 0) {
      return;
    }
    if (got < 0) {
      Attempt& attempt = job.m_attempts.back();
      attempt.m_outcome = AttemptOutcome::kFailedAfterFirstOutput;
      attempt.m_reason = run.FailureText(got);
      attempt.m_injected = run.InjectedFailure();
      attempt.m_frames = run.FramesSent();
      attempt.m_worker = run.Close();
      throw FailedMidStream(job.m_file + ": " + job.m_servedBy + " (" + job.m_servedCodec +
                            ") failed after " + std::to_string(run.FramesSent()) +
                            " frames: " + attempt.m_reason);
    }
  }
}

// The account of the pass that `run` made.
Pass FinishedPass(int number, const EncoderSession& run, std::uint64_t statsBytes) {
  Pass pass;
  pass.m_number = number;
  pass.m_frames = run.FramesSent();
  pass.m_packets = run.Packets();
  pass.m_statsBytes = statsBytes;
  pass.m_ms = run.ElapsedMs();
  return pass;
}

std::uint64_t StatisticsBytes(const Statistics& statistics) {
  if (statistics.m_file.empty()) {
    return statistics.m_text.size();
  }
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(statistics.m_file, error);
  return error ? 0 : static_cast<std::uint64_t>(size);
}

// Pass 2 of a multi-pass encode, started: its run with its first packet,
// or why it could not start.
struct SecondPass {
  std::unique_ptr<EncoderSession> m_run;
  std::string m_failure;  // set when m_run is not
  bool m_injected = false;
  WorkerOutcome m_worker;  // of pass 2's worker, when it could not start
};

// Runs pass 1 to its end, closes it and opens pass 2 on its statistics;
// returns pass 2 with its first packet in `packet`.
SecondPass RunFirstPass(Job& job, const AVCodec& codec, FrameSource& source, MediaOutput& output,
                        const EncodeRequest& request, bool globalHeader,
                        std::unique_ptr<EncoderSession> first, Statistics& statistics,
                        AVPacket& packet) {
  EncodeRest(job, *first, packet, nullptr, "pass 1", request.m_expectedFrames);
  Pass pass = FinishedPass(1, *first, 0);
  // Closing the encoder completes its statistics file.
  job.m_attempts.back().m_worker = first->Close();
  first.reset();
  pass.m_statsBytes = StatisticsBytes(statistics);
  job.m_passes.push_back(pass);
  SecondPass second;
  if (pass.m_statsBytes == 0) {
    second.m_failure = "pass 1 left no statistics: " + std::string(codec.name) +
                       " gave none through FFmpeg's multi-pass interface";
    return second;
  }
  output.SetCopying(true);
  source.NextPass();
  OpenedEncoder opened = OpenEncoder(job.m_servedBy, codec, source, request, globalHeader,
                                     PassRole::kSecond, statistics, WorkerFault::kNone, 0);
  if (!opened.m_session) {
    second.m_failure = opened.m_planRefused
                           ? opened.m_error
                           : "pass 2 cannot open with the statistics of pass 1: " + opened.m_error;
    second.m_worker = opened.m_worker;
    return second;
  }
  second.m_run = std::move(opened.m_session);
  const int got = second.m_run->NextPacket(packet);
  if (got <= 0) {
    second.m_failure =
        "pass 2 gave no packet" + (got < 0 ? ": " + second.m_run->FailureText(got) : std::string());
    second.m_injected = second.m_run->InjectedFailure();
    second.m_worker = second.m_run->Close();
    second.m_run.reset();
  }
  return second;
}

// The warning when the video stream's bit rate is more than a third off
// the request's; empty otherwise.
std::string BitrateWarning(double streamKbits, std::int64_t targetKbits) {
  const auto target = static_cast<double>(targetKbits);
  if (std::fabs(streamKbits - target) <= target / 3) {
    return {};
  }
  return "the video stream's " + Fixed(streamKbits, 0) + " kbit/s " +
         (streamKbits < target ? "falls short of" : "exceeds") + " the target of " +
         std::to_string(targetKbits) + " kbit/s by more than a third";
}

}  // namespace

void EncodeFrames(const Proc::PolicyDefault& policy, const EncodeRequest& request,
                  FrameSource& source, EncodingOutput& outputs, Job& job,
                  const CandidateFinder& findCandidates) {
  const std::string& path = job.m_file;
  const std::string& codecId = request.m_codecId;
  Stopwatch total;
  outputs.Current().CheckHolds(codecId, EncodableCodecIds());

  const CandidateSet candidates = findCandidates(CodecKind::kEncoder, codecId);
  job.m_candidates = candidates.m_candidates;
  if (candidates.m_candidates.empty()) {
    throw MediaError(path + ": no " + codecId + " encoder candidate on this machine");
  }
  Core::Property settings;
  settings.SetChild(Conf::IFormatCodec::TAG_MULTIPASS_ENCODING)
      .SetString(request.m_multipass ? kMultiPassMode : Conf::IFormatCodec::TAG_ONE_PASS_MODE);
  job.m_selection = SelectTrialOrder(policy, codecId, candidates.Names(), &settings);
  if (job.m_selection.m_trialOrder.empty()) {
    throw MediaError(path + ": the policy switched off every " + codecId + " encoder candidate");
  }

  std::optional<StatisticsDirectory> scratch;
  bool passesAgain = false;
  const PassRole firstRole = request.m_multipass ? PassRole::kFirst : PassRole::kOnly;
  const PacketPtr packet = AllocatePacket();
  for (const std::string& name : job.m_selection.m_trialOrder) {
    const Candidate* candidate = candidates.Find(name);
    if (candidate == nullptr) {
      // The policy's fallback encoder, when this machine has no codec for it.
      Attempt attempt;
      attempt.m_name = name;
      attempt.m_reason = "no libavcodec encoder on this machine";
      job.m_attempts.push_back(attempt);
      continue;
    }
    for (const AVCodec* codec : candidate->m_codecs) {
      Statistics statistics;
      if (request.m_multipass && TakesStatsFile(*codec)) {
        if (!scratch) {
          scratch.emplace();
        }
        statistics.m_file = scratch->File(std::string(codec->name) + ".stats");
      }
      Stopwatch trialWatch;
      MediaOutput& output = outputs.Current();
      output.SetCopying(firstRole != PassRole::kFirst);
      if (passesAgain) {
        source.NextPass();
      } else {
        source.Rewind();
      }
      EncoderTrial trial = TryEncoder(name, *codec, source, request, output.WantsGlobalHeader(),
                                      firstRole, statistics, *packet);
      job.m_attempts.push_back(trial.m_attempt);
      if (!trial.m_run) {
        continue;
      }
      source.StopKeeping();
      passesAgain = true;  // a later candidate needs the frames from the start

      job.m_toFirstOutputMs = total.ElapsedMs();
      job.m_servedBy = name;
      job.m_servedCodec = codec->name;
      std::unique_ptr<EncoderSession> run = std::move(trial.m_run);
      try {
        if (request.m_multipass) {
          SecondPass second =
              RunFirstPass(job, *codec, source, output, request, output.WantsGlobalHeader(),
                           std::move(run), statistics, *packet);
          if (!second.m_run) {
            // A multi-pass candidate serves with the first packet of pass 2.
            Attempt& attempt = job.m_attempts.back();
            attempt.m_outcome = AttemptOutcome::kFailedBeforeFirstOutput;
            attempt.m_reason = second.m_failure;
            attempt.m_injected = second.m_injected;
            attempt.m_worker = second.m_worker;
            attempt.m_fed = job.m_passes.front().m_frames;
            attempt.m_ms = trialWatch.ElapsedMs();
            job.m_servedBy.clear();
            job.m_servedCodec.clear();
            job.m_passes.clear();
            job.m_toFirstOutputMs = 0;
            continue;
          }
          run = std::move(second.m_run);
          source.StopKeeping();
        }
        if (!job.m_restarts.empty() && job.m_restarts.back().m_to.empty()) {
          job.m_restarts.back().m_to = name;
        }
        output.Start(run->Context());
        EncodeRest(job, *run, *packet, &output, request.m_multipass ? "pass 2" : "encoding",
                   request.m_expectedFrames);
      } catch (const FailedMidStream& failure) {
        // The stream begun cannot go on with another encoder: the next one
        // starts again from the first frame into a fresh output, when the
        // frames can be had again and what was written can be thrown away.
        if (!source.ReadsAgain()) {
          throw MediaError(std::string(failure.what()) +
                           "; not written: the next encoder would start again from the first "
                           "frame, and a pipe cannot give the input again; give a file");
        }
        if (!output.StartsAgain()) {
          throw MediaError(std::string(failure.what()) +
                           "; the next encoder cannot start again from the first frame: the "
                           "output is written into as the bytes come");
        }
        const Attempt& failed = job.m_attempts.back();
        Restart restart;
        restart.m_from = name;
        restart.m_codec = codec->name;
        restart.m_frames = failed.m_frames;
        restart.m_reason = failed.m_reason;
        restart.m_injected = failed.m_injected;
        job.m_restarts.push_back(restart);
        job.m_servedBy.clear();
        job.m_servedCodec.clear();
        job.m_passes.clear();
        job.m_toFirstOutputMs = 0;
        outputs.StartAgain();
        continue;
      }
      // A worker that fails as it closes has given every packet: recorded,
      // not a failure.
      job.m_attempts.back().m_worker = run->Close();
      const std::uint64_t statsGiven = request.m_multipass ? job.m_passes.front().m_statsBytes : 0;
      job.m_passes.push_back(FinishedPass(request.m_multipass ? 2 : 1, *run, statsGiven));
      job.m_frames = run->FramesSent();
      job.m_outputBytes = output.Finish();
      job.m_durationSeconds = static_cast<double>(job.m_frames) / av_q2d(run->Context().framerate);
      job.m_streamKbits = static_cast<double>(run->Bytes()) * 8 / 1000 / job.m_durationSeconds;
      for (const std::string& warning :
           {FrameRateWarning(run->Context(), source.Shape().m_frameRate),
            BitrateWarning(job.m_streamKbits, request.m_bitrateKbits)}) {
        if (!warning.empty()) {
          job.m_warnings.push_back(warning);
        }
      }
      return;
    }
  }
  throw MediaError(path + ": every " + codecId + " encoder candidate failed (" +
                   CountAttempts(job.m_attempts.size()) + ")");
}

}  // namespace MediaHost
}  // namespace Zeltra

#include "StreamDecoding.h"

#include <string>

#include "CodecTable.h"
#include "PolicySelection.h"

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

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

// The decoding errors of the attempts that delivered frames.
std::int64_t DecodingErrors(const Job& job) {
  std::int64_t errors = 0;
  for (const Attempt& attempt : job.m_attempts) {
    errors += attempt.m_frames > 0 ? attempt.m_decodingErrors : 0;
  }
  return errors;
}

}  // namespace

void CheckComplete(const MediaInput& input, std::int64_t frames) {
  const AVStream& stream = input.Stream();
  const std::int64_t announced = AnnouncedDuration(input.Format(), stream);
  const std::int64_t end = input.PacketsEnd();
  const AVRational rate =
      stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
  if (announced == AV_NOPTS_VALUE || end == AV_NOPTS_VALUE || rate.num <= 0) {
    return;
  }
  const std::int64_t frameDuration = av_rescale_q(1, av_inv_q(rate), stream.time_base);
  if (2 * end + frameDuration >= 2 * announced) {
    return;
  }
  const auto seconds = [&stream](std::int64_t timestamp) {
    return Fixed(static_cast<double>(timestamp) * av_q2d(stream.time_base), 2) + " s";
  };
  throw MediaError(input.Path() + ": truncated: " + std::to_string(frames) +
                   " frames decoded, up to " + seconds(end) + " of the " + seconds(announced) +
                   " that the container announces");
}

void CheckUndamaged(const DecodeRequest& request, const Job& job) {
  const std::int64_t errors = DecodingErrors(job);
  if (request.m_strict && errors > 0) {
    throw MediaError(job.m_file + ": damaged: " + std::to_string(errors) +
                     (errors == 1 ? " decoding error" : " decoding errors") + " (--strict)");
  }
  const std::int64_t mismatched = job.m_hashes.m_mismatched;
  if (request.m_strict && mismatched > 0) {
    throw MediaError(job.m_file + ": damaged: " + std::to_string(mismatched) +
                     (mismatched == 1 ? " frame does" : " frames do") +
                     " not match their picture hashes, the first at frame " +
                     std::to_string(job.m_hashes.m_mismatchedFrames.front()) + " (--strict)");
  }
}

CandidateSet PrepareDecode(Proc::PolicyDefault& policy, const PolicyOptions& options,
                           const DecodeRequest& request, const CandidateFinder& findCandidates,
                           const MediaInput& input, Job& job) {
  const std::string& path = input.Path();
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

  CandidateSet candidates = findCandidates(CodecKind::kDecoder, codecId);
  job.m_candidates = candidates.m_candidates;
  if (candidates.m_candidates.empty()) {
    throw MediaError(path + ": no " + codecId + " decoder on this machine");
  }
  job.m_optionsMs = ApplyOptions(policy, codecId, options);
  job.m_selection = SelectTrialOrder(policy, codecId, candidates.Names(), nullptr);
  if (job.m_selection.m_trialOrder.empty()) {
    throw MediaError(path + ": the policy switched off every " + codecId + " decoder candidate");
  }
  return candidates;
}

}  // namespace MediaHost
}  // namespace Zeltra

#include "DecodeCommand.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "Candidates.h"
#include "FallbackDecoder.h"
#include "FfmpegHandles.h"
#include "FrameWriter.h"
#include "MediaInput.h"
#include "MediaOutput.h"
#include "PictureRotation.h"
#include "PolicySelection.h"
#include "Progress.h"
#include "Stopwatch.h"
#include "StreamDecoding.h"

namespace Zeltra {
namespace MediaHost {
namespace {

// Decodes every frame of the stream, counting them in the job and writing
// each to `frames` unless it is null, turned upright when `autorotate`.
void DecodeFrames(const MediaInput& input, Job& job, FallbackDecoder& decoder,
                  const Stopwatch& total, FrameWriter* frames, bool autorotate) {
  const FramePtr frame = AllocateFrame();
  Progress progress(input.Path() + ": decoding");
  const PictureRotation rotation =
      autorotate ? PictureRotation::For(input.Stream()) : PictureRotation();
  if (frames != nullptr) {
    frames->Start(input.Format(), input.Stream(), rotation.Transposes());
    const std::string warning = rotation.UnturnedWarning();
    if (!warning.empty()) {
      job.m_warnings.push_back(warning);
    }
  }
  while (decoder.Next(*frame)) {
    if (job.m_frames == 0) {
      job.m_toFirstOutputMs = total.ElapsedMs();
    }
    if (frames != nullptr) {
      frames->Write(rotation.Turns() ? *rotation.Apply(*frame, input.Path()) : *frame);
    }
    av_frame_unref(frame.get());
    progress.Update(++job.m_frames);
  }
  CheckComplete(input, job.m_frames);
}

// The decoding errors of the attempts that delivered frames.
std::int64_t DecodingErrors(const Job& job) {
  std::int64_t errors = 0;
  for (const Attempt& attempt : job.m_attempts) {
    errors += attempt.m_frames > 0 ? attempt.m_decodingErrors : 0;
  }
  return errors;
}

void Decode(Proc::PolicyDefault& policy, const PolicyOptions& options, const DecodeRequest& request,
            const CandidateFinder& findCandidates, Job& job) {
  const std::string& path = job.m_file;
  if (!request.m_framesOutput.empty()) {
    RefuseOutputThatIsInput(request.m_framesOutput, path);
  }
  Stopwatch total;
  Stopwatch probe;
  MediaInput input(path, request.m_stream, request.m_maxPixels);
  job.m_probeMs = probe.ElapsedMs();
  const CandidateSet candidates =
      PrepareDecode(policy, options, request, findCandidates, input, job);
  const std::string& codecId = job.m_codecId;

  const std::unique_ptr<FrameWriter> frames =
      request.m_framesOutput.empty() ? nullptr : FrameWriter::Create(request.m_framesOutput);
  FallbackDecoder decoder(input, request, policy, codecId, candidates, job);
  DecodeFrames(input, job, decoder, total, frames.get(), request.m_autorotate);
  const std::int64_t errors = DecodingErrors(job);
  if (request.m_strict && errors > 0) {
    throw MediaError(path + ": damaged: " + std::to_string(errors) +
                     (errors == 1 ? " decoding error" : " decoding errors") + " (--strict)");
  }
  if (frames) {
    job.m_framesOut = frames->Finish();
  }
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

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

// Every field of DecodeRequest, and where the decode command takes it, as
// TranscodeCommand.cpp says for a transcode: a field added to DecodeRequest
// does not compile here until it is placed. m_input is the job's file;
// m_stream and m_maxPixels go to MediaInput (m_maxPixels to PrepareDecode
// and FallbackDecoder too), m_threads, m_fallbackBufferBytes,
// m_verifyHashes, m_verifyStart, m_verifyEvery, m_injections and the
// workers' m_isolation, m_watchdogMs, m_workerMemoryMiB and m_verbose to
// FallbackDecoder, m_strict to CheckUndamaged, m_autorotate to
// DecodeFrames.
[[maybe_unused]] void PlaceEveryField(const DecodeRequest& decode) {
  [[maybe_unused]] const auto& [input, stream, threads, maxPixels, strict, autorotate,
                                fallbackBufferBytes, verifyHashes, verifyStart, verifyEvery,
                                injections, isolation, watchdogMs, workerMemoryMiB, verbose] =
      decode;
}

void Decode(Proc::PolicyDefault& policy, const PolicyOptions& options,
            const DecodeCommandRequest& request, const CandidateFinder& findCandidates, Job& job) {
  const DecodeRequest& decode = request.m_decode;
  const std::string& path = job.m_file;
  if (!request.m_framesOutput.empty()) {
    RefuseOutputThatIsInput(request.m_framesOutput, path);
  }
  Stopwatch total;
  Stopwatch probe;
  MediaInput input(path, decode.m_stream, decode.m_maxPixels);
  job.m_probeMs = probe.ElapsedMs();
  const CandidateSet candidates =
      PrepareDecode(policy, options, decode, findCandidates, input, job);
  const std::string& codecId = job.m_codecId;

  const std::unique_ptr<FrameWriter> frames =
      request.m_framesOutput.empty() ? nullptr : FrameWriter::Create(request.m_framesOutput);
  FallbackDecoder decoder(input, decode, policy, codecId, candidates, job);
  DecodeFrames(input, job, decoder, total, frames.get(), decode.m_autorotate);
  CheckUndamaged(decode, job);
  if (frames) {
    job.m_framesOut = frames->Finish();
  }
}

}  // namespace

Job DecodeInput(Proc::PolicyDefault& policy, const PolicyOptions& options,
                const DecodeCommandRequest& request, const CandidateFinder& findCandidates) {
  Job job;
  job.m_kind = CodecKind::kDecoder;
  job.m_file = request.m_decode.m_input;
  try {
    Decode(policy, options, request, findCandidates, job);
  } catch (const MediaError& error) {
    job.m_error = error.what();
  }
  return job;
}

}  // namespace MediaHost
}  // namespace Zeltra

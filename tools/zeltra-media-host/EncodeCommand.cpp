/*
 * Runs one encode job from request to result: it copies the request into a Job, sets up a test
 * pattern as the source and a media file as the output, and lets EncodeFrames do the work and fill
 * in the rest.
 */
#include "EncodeCommand.h"

#include <memory>

#include "MediaOutput.h"
#include "TestPatternSource.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace Zeltra {
namespace MediaHost {

Job EncodeOutput(const Proc::PolicyDefault& policy, const EncodeCommandRequest& request,
                 const CandidateFinder& findCandidates) {
  const EncodeRequest& encode = request.m_encode;
  // Filled in before anything can fail, so a failed job still tells what was asked for.
  Job job;
  job.m_kind = CodecKind::kEncoder;
  job.m_file = encode.m_output;
  job.m_codecId = encode.m_codecId;
  job.m_width = request.m_width;
  job.m_height = request.m_height;
  job.m_bitrateKbits = encode.m_bitrateKbits;
  job.m_multipass = encode.m_multipass;
  try {
    // The output is made through a callback that holds `encode` by reference; the request outlives
    // it.
    EncodingOutput output([&encode] { return std::make_unique<MediaOutput>(encode.m_output); });
    TestPatternSource source(request.m_width, request.m_height, AVRational{kFramesPerSecond, 1},
                             request.m_frames);
    EncodeFrames(policy, encode, source, output, job, findCandidates);
  } catch (const MediaError& error) {
    // Only MediaError becomes the job's error text; other exceptions pass through.
    job.m_error = error.what();
  }
  return job;
}

}  // namespace MediaHost
}  // namespace Zeltra

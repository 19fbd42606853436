// The encode command: a moving test pattern encoded into one output in the
// encoder policy's trial order (EncoderTrials.h).
//
//   EncodeCommandRequest request;
//   request.m_encode.m_output = "clip.mp4";
//   request.m_encode.m_codecId = "h264";
//   request.m_encode.m_multipass = true;
//   const Job job = EncodeOutput(*policy, request);
#ifndef ZELTRA_MEDIA_HOST_ENCODECOMMAND_H
#define ZELTRA_MEDIA_HOST_ENCODECOMMAND_H

#include <cstdint>

#include <proc/PolicyDefault.h>

#include "Candidates.h"
#include "EncoderTrials.h"
#include "JobLog.h"

namespace Zeltra {
namespace MediaHost {

// What the encode command is asked to do: the test pattern's frames and
// size, encoded as `m_encode` says.
struct EncodeCommandRequest {
  EncodeRequest m_encode;
  std::int64_t m_frames = 50;
  int m_width = 320;   // even
  int m_height = 240;  // even
};

// The frame rate of the test pattern.
constexpr int kFramesPerSecond = 25;

// Encodes the request's frames into its output; failures end up in the
// job's m_error, never thrown (except std::bad_alloc). The output file
// exists afterwards only when the job succeeded.
Job EncodeOutput(const Proc::PolicyDefault& policy, const EncodeCommandRequest& request,
                 const CandidateFinder& findCandidates = FindCandidates);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_ENCODECOMMAND_H

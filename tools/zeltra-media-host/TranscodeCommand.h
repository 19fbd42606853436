// Transcoding one input into one output: decoded in the decoder policy's
// trial order with fallback at any frame, encoded in the encoder policy's.
//
//   TranscodeRequest request;
//   request.m_decode.m_input = "in.mkv";   // "-": standard input
//   request.m_encode.m_output = "out.mp4";
//   request.m_encode.m_codecId = "h264";
//   const TranscodeJobs jobs = TranscodeInput(*decoders, *encoders, options, request);
//
// The frames go to the encoder converted to a pixel format it takes, with
// the input's timing, so that the output has the input's frames and
// duration. Audio streams are copied when the output's container takes
// their codec, and left out with a warning otherwise (or all, on request).
// A multi-pass encode reads the input once per pass. The output is written
// through the durable save: a failed transcode leaves a file that was there
// as it was.
#ifndef ZELTRA_MEDIA_HOST_TRANSCODECOMMAND_H
#define ZELTRA_MEDIA_HOST_TRANSCODECOMMAND_H

#include <proc/PolicyDefault.h>

#include "DecodeCommand.h"
#include "DecodeRequest.h"
#include "EncoderTrials.h"
#include "JobLog.h"
#include "PolicySelection.h"

namespace Zeltra {
namespace MediaHost {

struct TranscodeRequest {
  DecodeRequest m_decode;  // the input and its decoding
  EncodeRequest m_encode;  // the output, its codec and passes
  bool m_audio = true;     // copy the audio streams
};

// The two halves of a transcode: the input's decoding and the output's
// encoding. A failure is in the job of the half it came from.
struct TranscodeJobs {
  Job m_decode;
  Job m_encode;
};

// Never throws but std::bad_alloc.
TranscodeJobs TranscodeInput(Proc::PolicyDefault& decoders, const Proc::PolicyDefault& encoders,
                             const PolicyOptions& options, const TranscodeRequest& request,
                             const CandidateFinder& findCandidates = FindCandidates);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_TRANSCODECOMMAND_H

// Decoding one input in the decoder policy's trial order.
//
//   auto policy = CreateConfiguredPolicy(CodecKind::kDecoder, options, timings);
//   DecodeCommandRequest request;
//   request.m_decode.m_input = "clip.mkv";
//   report.m_jobs.push_back(DecodeInput(*policy, options, request));
//
// The stream's codec id is libavcodec's codec name, and the candidates are
// what libavcodec offers for it (see CodecTable.h). FallbackDecoder tries
// them and switches to the next whenever one fails.
//
// Damage does not end a decode: packets that libavcodec refuses as invalid
// data and the errors it logs are counted for the attempt, and the frames it
// conceals count as decoded, as the ffmpeg program does; with m_strict a
// damaged stream fails the job (StreamDecoding.h).
//
// With m_framesOutput, the frames that FallbackDecoder delivers, each once,
// are written to that file (FrameWriter), which is put in place only when
// the job succeeds.
#ifndef ZELTRA_MEDIA_HOST_DECODECOMMAND_H
#define ZELTRA_MEDIA_HOST_DECODECOMMAND_H

#include <cstdint>
#include <functional>
#include <string>

#include <proc/PolicyDefault.h>

#include "Candidates.h"
#include "DecodeRequest.h"
#include "JobLog.h"
#include "MediaInput.h"
#include "PolicySelection.h"

namespace Zeltra {
namespace MediaHost {

// What the decode command is asked to do with one input.
struct DecodeCommandRequest {
  DecodeRequest m_decode;  // the input and its decoding
  // Every decoded frame is written once to this file (FrameWriter), put in
  // place only when the job succeeds; empty: to none.
  std::string m_framesOutput;
};

// Decodes the request's input, with `options` applied to the stream's codec
// id; failures end up in the job's m_error, never thrown (except
// std::bad_alloc).
Job DecodeInput(Proc::PolicyDefault& policy, const PolicyOptions& options,
                const DecodeCommandRequest& request,
                const CandidateFinder& findCandidates = FindCandidates);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_DECODECOMMAND_H

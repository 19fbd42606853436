// Decoding one input in the decoder policy's trial order.
//
//   auto policy = CreateConfiguredPolicy(CodecKind::kDecoder, options, timings);
//   DecodeRequest request;
//   request.m_input = "clip.mkv";
//   report.m_jobs.push_back(DecodeInput(*policy, options, request));
//
// The stream's codec id is libavcodec's codec name, and the candidates are
// what libavcodec offers for it (see CodecTable.h). FallbackDecoder tries
// them and switches to the next whenever one fails.
//
// Damage does not end a decode: packets that libavcodec refuses as invalid
// data and the errors it logs are counted for the attempt, and the frames it
// conceals count as decoded, as the ffmpeg program does; with m_strict a
// damaged stream fails the job.
//
// With m_framesOutput, the frames that FallbackDecoder delivers, each once,
// are written to that file (FrameWriter), which is put in place only when
// the job succeeds.
#ifndef ZELTRA_MEDIA_HOST_DECODETRIALS_H
#define ZELTRA_MEDIA_HOST_DECODETRIALS_H

#include <cstdint>
#include <functional>
#include <string>

#include <proc/PolicyDefault.h>

#include "Candidates.h"
#include "DecodeRequest.h"
#include "MediaInput.h"
#include "PolicySelection.h"
#include "Report.h"

namespace Zeltra {
namespace MediaHost {

// Sets up the decoding of `input`'s stream in `job` (the stream, its codec
// id, the candidates and the trial order, with `options` applied to the
// codec id) and returns the candidates. Throws MediaError.
CandidateSet PrepareDecode(Proc::PolicyDefault& policy, const PolicyOptions& options,
                           const DecodeRequest& request, const CandidateFinder& findCandidates,
                           const MediaInput& input, Job& job);

// Throws MediaError when the file was cut short: the packets of its stream
// end more than half a frame before the duration that the container
// announces (which is kept to the container's precision, a millisecond in
// Matroska). Packets that were there but that the decoders refused are
// decoding errors instead, counted in the job.
void CheckComplete(const MediaInput& input, std::int64_t frames);

// Decodes the request's input, with `options` applied to the stream's codec
// id; failures end up in the job's m_error, never thrown (except
// std::bad_alloc).
Job DecodeInput(Proc::PolicyDefault& policy, const PolicyOptions& options,
                const DecodeRequest& request,
                const CandidateFinder& findCandidates = FindCandidates);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_DECODETRIALS_H

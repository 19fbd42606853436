// The two ends of decoding an input's stream, for the decode command and
// for a transcode's DecodedFrameSource: before the first packet, the stream
// is checked and its trial order set up; after the last, the stream is
// checked complete and, under --strict, undamaged.
//
//   const CandidateSet candidates =
//       PrepareDecode(policy, options, request, findCandidates, input, job);
//   FallbackDecoder decoder(input, request, policy, job.m_codecId, candidates, job);
//   while (decoder.Next(*frame)) { ... }
//   CheckComplete(input, job.m_frames);
//   CheckUndamaged(request, job);
#ifndef ZELTRA_MEDIA_HOST_STREAMDECODING_H
#define ZELTRA_MEDIA_HOST_STREAMDECODING_H

#include <cstdint>

#include <proc/PolicyDefault.h>

#include "Candidates.h"
#include "DecodeRequest.h"
#include "JobLog.h"
#include "MediaInput.h"
#include "PolicySelection.h"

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

// With the request's m_strict, throws MediaError when the attempts that
// delivered frames counted decoding errors: the stream is damaged.
void CheckUndamaged(const DecodeRequest& request, const Job& job);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_STREAMDECODING_H

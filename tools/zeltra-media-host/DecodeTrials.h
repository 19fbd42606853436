// Decoding one input in the decoder policy's trial order.
//
//   auto policy = CreateConfiguredPolicy(CodecKind::kDecoder, options, timings);
//   for (const std::string& path : inputs) {
//     report.m_jobs.push_back(DecodeInput(*policy, path));
//   }
//
// The candidates are what libavcodec offers for the stream's codec (see
// Candidates.h). Each is tried until its first frame: some decoders open
// and then fail on their first packet, so opening alone proves nothing.
// When a trial has read packets, the next one starts again from the first
// packet, so that no frame is lost. The first decoder to give a frame
// decodes the whole stream. An implementation whose every codec failed is
// restricted in the policy, for the rest of the run. With a FrameWriter,
// every decoded frame is written, and the file is in place only when the
// whole stream decoded.
#ifndef ZELTRA_MEDIA_HOST_DECODETRIALS_H
#define ZELTRA_MEDIA_HOST_DECODETRIALS_H

#include <functional>
#include <string>

#include <proc/PolicyDefault.h>

#include "Candidates.h"
#include "FrameWriter.h"
#include "Report.h"

namespace Zeltra {
namespace MediaHost {

// Gives the candidates for a codec id; FindCandidates unless a host has
// another table.
using CandidateFinder = std::function<CandidateSet(CodecKind kind, const std::string& codecId)>;

// Decodes `path`, writing its frames to `frames` unless it is null;
// failures end up in the job's m_error, never thrown (except
// std::bad_alloc).
Job DecodeInput(Proc::PolicyDefault& policy, const std::string& path,
                const CandidateFinder& findCandidates = FindCandidates,
                FrameWriter* frames = nullptr);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_DECODETRIALS_H

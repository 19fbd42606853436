// Decoding one input in the decoder policy's trial order.
//
//   auto policy = CreateConfiguredPolicy(CodecKind::kDecoder, options, timings);
//   DecodeRequest request;
//   request.m_input = "clip.mkv";
//   report.m_jobs.push_back(DecodeInput(*policy, options, request));
//
// The stream's codec id is libavcodec's codec name, and the candidates are
// what libavcodec offers for it (see CodecTable.h). Each is tried until its
// first frame: some decoders open and then fail on their first packet, so
// opening alone proves nothing. When a trial fails, the next one is fed the
// packets that were read again from the first (PacketFeed), so that no
// frame is lost. The first decoder to give a frame decodes the whole stream.
// An implementation whose every codec failed is restricted in the policy,
// for the rest of the run.
//
// Damage does not end a decode: packets that libavcodec refuses as invalid
// data and the errors it logs are counted for the attempt, and the frames it
// conceals count as decoded, as the ffmpeg program does; with m_strict a
// damaged stream fails the job.
#ifndef ZELTRA_MEDIA_HOST_DECODETRIALS_H
#define ZELTRA_MEDIA_HOST_DECODETRIALS_H

#include <cstdint>
#include <functional>
#include <string>

#include <proc/PolicyDefault.h>

#include "Candidates.h"
#include "MediaInput.h"
#include "PolicySelection.h"
#include "Report.h"

namespace Zeltra {
namespace MediaHost {

// Frames larger than this are refused before a decoder allocates them:
// 8192x4320, the largest frame of ordinary video.
constexpr std::int64_t kDefaultMaxPixels = std::int64_t{8192} * 4320;

struct DecodeRequest {
  std::string m_input;
  int m_stream = MediaInput::kBestStream;
  int m_threads = 0;  // 0: FFmpeg's automatic choice
  std::int64_t m_maxPixels = kDefaultMaxPixels;
  bool m_strict = false;  // decoding errors fail the job
};

// Gives the candidates for a codec id; FindCandidates unless a host has
// another table.
using CandidateFinder = std::function<CandidateSet(CodecKind kind, const std::string& codecId)>;

// Decodes the request's input, with `options` applied to the stream's codec
// id; failures end up in the job's m_error, never thrown (except
// std::bad_alloc).
Job DecodeInput(Proc::PolicyDefault& policy, const PolicyOptions& options,
                const DecodeRequest& request,
                const CandidateFinder& findCandidates = FindCandidates);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_DECODETRIALS_H

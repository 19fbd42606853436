// Encoding frames in the encoder policy's trial order, for the encode
// command (EncodeCommand.h) and for a transcode.
//
//   EncodeRequest request;
//   request.m_output = "clip.mp4";
//   request.m_codecId = "h264";
//   request.m_multipass = true;
//   EncodeFrames(*policy, request, source, output, job);
//
// The encoder settings handed to the policy carry the pass mode, so that a
// multi-pass request drops the encoders that cannot serve it. Each
// candidate is tried until its first packet. With several passes the
// chosen encoder runs twice over every frame: pass 1 writes its
// statistics (libx264: to a file in a scratch directory; FFmpeg's own
// encoders: as text from each packet), pass 2 reads them and produces the
// output.
#ifndef ZELTRA_MEDIA_HOST_ENCODERTRIALS_H
#define ZELTRA_MEDIA_HOST_ENCODERTRIALS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <proc/PolicyDefault.h>

#include "Candidates.h"
#include "DecodeRequest.h"
#include "FailureInjection.h"
#include "FrameSource.h"
#include "JobLog.h"
#include "MediaOutput.h"

namespace Zeltra {
namespace MediaHost {

// How frames are encoded into an output: what every encode takes, the
// encode command's and a transcode's alike.
struct EncodeRequest {
  std::string m_output;
  std::string m_codecId;
  bool m_multipass = false;
  std::int64_t m_bitrateKbits = 400;
  // The encoder's threads; 0 leaves the number to FFmpeg, as its own
  // command-line program does.
  int m_threads = 0;
  // For the progress shown on a terminal; 0 when not known.
  std::int64_t m_expectedFrames = 0;
  // Encoders made to fail at their open or when they would take frame N.
  FailureInjections m_injections;
  // Which encoder attempts run in a worker process (IsolatedEncoderRun);
  // the implementations given a HOW that needs a worker run in one
  // whatever this says. The watchdog's floor and a worker's address space,
  // as a decoder's.
  Isolation m_isolation = Isolation::kNone;
  int m_watchdogMs = kDefaultWatchdogMs;
  std::uint64_t m_workerMemoryMiB = kDefaultWorkerMemoryMiB;  // 0: not bounded
  bool m_verbose = false;  // a worker's FFmpeg log to standard error too
};

// The output that an encoding writes, made by `make`; when an encoder fails
// after its first packet and the encoding starts again with the next, the
// output so far is thrown away (never committed) for a fresh one.
class EncodingOutput {
 public:
  using Maker = std::function<std::unique_ptr<MediaOutput>()>;
  explicit EncodingOutput(Maker make) : m_make(std::move(make)), m_output(m_make()) {}

  MediaOutput& Current() noexcept { return *m_output; }
  // Throws MediaError when the fresh output cannot be made.
  void StartAgain() {
    m_output.reset();
    m_output = m_make();
  }

 private:
  Maker m_make;
  std::unique_ptr<MediaOutput> m_output;
};

// Encodes the frames of `source` into `output` in the trial order, for
// `job` (m_file, m_codecId, ... set): each candidate is fed from the first
// frame of `source`. An encoder that fails after its first packet is
// followed by the next candidate from the first frame, into a fresh
// output, when `source` can be read again and the output thrown away.
// Throws MediaError; `output` is finished when it returns.
void EncodeFrames(const Proc::PolicyDefault& policy, const EncodeRequest& request,
                  FrameSource& source, EncodingOutput& output, Job& job,
                  const CandidateFinder& findCandidates = FindCandidates);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_ENCODERTRIALS_H

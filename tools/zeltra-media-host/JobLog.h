// JobLog: what the pipeline (the input, the packet feed, the decoders with
// their fallback, the conversion, the encoders and the output) records of
// one job as it goes: per stream the candidates, the policy's trial order
// and accounts, every attempt and switch, which implementation served, the
// frames, the passes, the times and the warnings. It knows nothing of
// printing: the commands build their reports from it (CommandReports.h),
// which the printers print (ReportPrinter.h).
#ifndef ZELTRA_MEDIA_HOST_JOBLOG_H
#define ZELTRA_MEDIA_HOST_JOBLOG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Candidates.h"
#include "CodecKind.h"
#include "MediaInput.h"
#include "PolicySelection.h"

namespace Zeltra {
namespace MediaHost {

enum class AttemptOutcome {
  kServed,                   // opened, gave its first frame or packet, did the work
  kFailedToOpen,             // avcodec_open2 (or the setup before it) failed
  kFailedBeforeFirstOutput,  // opened, then failed before its first frame or packet
  kFailedAfterFirstOutput,   // served, then failed (a decoder: the next one took over)
};

// How the worker process of an isolated attempt ended.
enum class WorkerEnd {
  kExited,    // it exited, with m_status
  kSignal,    // a signal ended it, m_signal
  kWatchdog,  // it gave no answer within m_deadlineMs and was killed
  kKilled,    // it sent a malformed message and was killed
};

struct WorkerOutcome {
  bool m_isolated = false;  // the attempt ran in a worker process
  WorkerEnd m_end = WorkerEnd::kExited;
  int m_status = 0;
  std::string m_signal;  // "SIGSEGV"
  double m_deadlineMs = 0;
};

// One codec tried for one implementation name.
struct Attempt {
  std::string m_name;   // the policy's implementation name
  std::string m_codec;  // libavcodec's codec name
  AttemptOutcome m_outcome = AttemptOutcome::kFailedToOpen;
  std::string m_reason;        // FFmpeg's error text; empty when served
  bool m_injected = false;     // the failure was injected (--inject-failure)
  int m_pass = 0;              // a decoder of a transcode that read its input for each pass
  double m_ms = 0;             // the whole trial, rewinding the input afterwards included
  double m_openMs = 0;         // setting up and opening the codec context
  double m_firstOutputMs = 0;  // from the open to the first frame or packet
  // What the codec was fed before it served or failed: packets for a
  // decoder, frames for an encoder.
  std::int64_t m_fed = 0;
  // A decoder that served: the frames it delivered; an encoder that failed
  // after it served: the frames it took.
  std::int64_t m_frames = 0;
  // A decoder that served: the decoding errors that FFmpeg reported while
  // it decoded (error-level messages and packets refused as invalid data),
  // and the first few messages.
  std::int64_t m_decodingErrors = 0;
  std::vector<std::string> m_errorMessages;
  // A decoder that opened: the threads it decoded on last, as libavcodec
  // counts them once opened (1 for a codec without threads).
  int m_threads = 0;
  WorkerOutcome m_worker;
};

// A decoder that failed after frames were delivered, and the one that took
// over from the next frame.
struct Switch {
  std::int64_t m_frame = 0;  // the first frame the next decoder delivered, from 0
  std::string m_from;        // implementation name
  std::string m_reason;
  bool m_injected = false;
  std::string m_to;  // empty when no candidate took over
  double m_ms = 0;   // from the failure to the next frame delivered
};

// An encoder that failed after its first packet, and the encoding that
// started again from the first frame into a fresh output.
struct Restart {
  std::string m_from;         // implementation name
  std::string m_codec;        // libavcodec's codec name
  std::int64_t m_frames = 0;  // the frames it took before it failed
  std::string m_reason;
  bool m_injected = false;
  std::string m_to;  // the encoder that served next; empty when none did
};

// The frames that one decoder attempt delivered: frames m_first to
// m_first + m_frames - 1 of its pass, counted from 0.
struct ServedFrames {
  std::string m_name;   // the policy's implementation name
  std::string m_codec;  // libavcodec's codec name
  int m_pass = 0;       // as the attempt's
  std::int64_t m_first = 0;
  std::int64_t m_frames = 0;
};

// One encoding pass over every frame.
struct Pass {
  int m_number = 1;
  std::int64_t m_frames = 0;
  std::int64_t m_packets = 0;
  // Pass 1 of two: the statistics it wrote; pass 2: those it was given.
  std::uint64_t m_statsBytes = 0;
  double m_ms = 0;
};

// The decoded frames written to a file (decode --output).
struct FramesOut {
  std::string m_file;    // empty when no file of frames was asked for
  std::string m_format;  // "framemd5" or "y4m"
  std::int64_t m_frames = 0;
  // Decoded frames that the format leaves out, as the ffmpeg program does.
  std::int64_t m_leftOut = 0;
  std::uint64_t m_bytes = 0;
};

// The frames delivered, checked against the picture hashes that the stream
// carries (--verify hashes); decode only.
struct HashChecks {
  static constexpr std::size_t kListedFrames = 1000;  // of the mismatched frames, the first

  std::string m_kind;             // of the first hash compared: "MD5", "CRC", "checksum"
  std::int64_t m_checked = 0;     // frames compared with their hash, mismatched or not
  std::int64_t m_unchecked = 0;   // frames without a hash, or one that could not be read
  std::int64_t m_mismatched = 0;  // frames delivered as decoded that do not match (damage)
  std::vector<std::int64_t> m_mismatchedFrames;  // their numbers, from 0
  std::string m_problem;                         // the first malformed hash, what is wrong with it
};

// The frames of a decoder that is not its codec's reference, compared with
// the reference decoder's (--verify start, every=K); decode only.
struct StartChecks {
  std::string m_reference;             // its implementation name; empty: nothing to compare with
  std::string m_referenceCodec;        // libavcodec's decoder
  std::string m_notChecked;            // why nothing was compared, when nothing was
  int m_every = 0;                     // every K-th group of pictures; 0: the first only
  std::int64_t m_groups = 0;           // groups that the reference decoded
  std::int64_t m_checked = 0;          // frames compared, differing or not
  std::int64_t m_unchecked = 0;        // frames of a non-reference decoder not compared
  std::int64_t m_differingFrame = -1;  // the first frame that differs, from 0
  // The frames delivered unchecked before that difference was found; -1 for none.
  std::int64_t m_uncheckedFrom = -1;
  std::int64_t m_uncheckedTo = -1;
  std::string m_problem;    // why the reference stopped, when it failed
  double m_ms = 0;          // the reference's decoding, on a thread of its own
  double m_comparedMs = 0;  // the comparisons, while the frames were held
};

// The work on one input (decode) or the output (encode).
struct Job {
  CodecKind m_kind = CodecKind::kDecoder;
  std::string m_file;
  std::string m_codecId;      // the policy's codec id; empty when not known
  std::string m_streamCodec;  // libavcodec's name of the stream's codec
  StreamChoice m_stream;      // decode only
  int m_width = 0;
  int m_height = 0;
  std::vector<Candidate> m_candidates;
  Selection m_selection;
  std::vector<Attempt> m_attempts;
  std::vector<Switch> m_switches;     // decode only
  std::uint64_t m_peakKeptBytes = 0;  // decode only: packets kept for a fallback
  // The implementation that served, and its codec: a decoder, the last that
  // delivered frames. Empty when nothing served.
  std::string m_servedBy;
  std::string m_servedCodec;
  std::vector<ServedFrames> m_served;  // decode only: every attempt that delivered frames
  std::int64_t m_frames = 0;
  std::vector<Pass> m_passes;       // encode only
  std::vector<Restart> m_restarts;  // encode only
  std::int64_t m_bitrateKbits = 0;  // encode only: the target
  bool m_multipass = false;         // encode only: two passes asked for
  std::uint64_t m_outputBytes = 0;
  double m_durationSeconds = 0;  // of the output, encode only
  double m_streamKbits = 0;      // encode only: the video stream's bit rate
  // A transcode: the input's streams copied into the output, as
  // "#1 aac".
  std::vector<std::string> m_copied;
  std::vector<std::string> m_warnings;  // one line each, such as a bit rate far off its target
  FramesOut m_framesOut;                // decode only
  bool m_verifyHashes = false;          // decode only: the frames were checked, if hashed
  HashChecks m_hashes;                  // decode only
  bool m_verifyStart = false;           // decode only: --verify start or every=K
  StartChecks m_startChecks;            // decode only
  double m_probeMs = 0;                 // opening the input and reading its stream information
  double m_optionsMs = 0;               // the setters for --disable and --exclusive
  double m_toFirstOutputMs = 0;         // from the start of the job to the first frame or packet
  std::string m_error;                  // one line naming the file; empty on success
};

// `value` with `decimals` digits after the point, as in "0.412".
std::string Fixed(double value, int decimals);

// "1 attempt", "2 attempts".
std::string CountAttempts(std::size_t count);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_JOBLOG_H

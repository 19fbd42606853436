// The exit statuses of zeltra-policy and zeltra-media-host, and of the media
// host's decoder workers, in one place.
//
//   return job.m_error.empty() ? kExitSuccess : kExitFailure;
#ifndef ZELTRA_TOOLS_COMMON_EXITSTATUS_H
#define ZELTRA_TOOLS_COMMON_EXITSTATUS_H

namespace Zeltra {
namespace Tools {

// The program did what it was asked: every file was done, every command
// succeeded (--help and --version included).
constexpr int kExitSuccess = 0;
// A file could not be read, parsed, locked, saved or done, or the output
// could not be written; one line on standard error per failure names the
// file and the fault.
constexpr int kExitFailure = 1;
// The arguments are wrong.
constexpr int kExitUsage = 2;

// The exit statuses of a media host's decoder worker process
// (DecoderWorker), which its attempt's report shows. A worker that ends as
// asked, or because the program has gone, exits with kExitSuccess.
// A rehearsed exit (--inject-failure NAME@WHERE:exit).
constexpr int kWorkerExitRehearsed = 3;
// Its own allocations failed (its address space is bounded), after it
// told the program it is out of memory; kWorkerExitSilent when it could not.
constexpr int kWorkerExitOutOfMemory = 4;
// The program sent a message it cannot read, or it has no memory for its
// first frame and packet.
constexpr int kWorkerExitBadRequest = 5;
constexpr int kWorkerExitSilent = 6;
// Its parent, the zygote, was gone before it began.
constexpr int kWorkerExitOrphaned = 1;

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_EXITSTATUS_H

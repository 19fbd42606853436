// WorkerEnding: how the host takes a worker process's end, for a decoder's
// worker and an encoder's alike: a worker that failed waited for and, if it
// goes on once its socket is closed, killed, its wait status recorded in
// the attempt's outcome and said as a failure's reason begins, followed by
// where in the session it ended; one that answered the close taken to have
// ended with it.
//
//   reason = EndOfClosedWorker(pid, outcome, WhereIn(WorkerPhase::kFrames, "30", ""), "");
//   // "crashed: SIGSEGV at frame 30", "exited with status 3 at frame 30"
#ifndef ZELTRA_MEDIA_HOST_WORKERENDING_H
#define ZELTRA_MEDIA_HOST_WORKERENDING_H

#include <cstdint>
#include <string>

#include "JobLog.h"

namespace Zeltra {
namespace MediaHost {

// The exchanges of a session with its worker, which the reasons name and
// the watchdog's deadlines tell apart.
enum class WorkerPhase { kOpen, kFrames, kDrain, kClose };

// Where in the session: "at open", "at frame 30", "at frame 30, " followed
// by `drain` (the drain at the end of the stream or of the frames), "at
// close"; `frame` is the frame's number as the reasons give it.
std::string WhereIn(WorkerPhase phase, const std::string& frame, const std::string& drain);

// "out of memory " and `where`, with the worker's limit of `memoryBytes`.
std::string OutOfMemoryAt(const std::string& where, std::uint64_t memoryBytes);

// Milliseconds as a worker's reasons give them: whole, "5000".
std::string FormatMs(double ms);

// The signal's name as the report gives it: "SIGSEGV", or "signal 40".
std::string SignalName(int signal);

// Records in `outcome` how a worker whose wait status is `status` ended,
// and says it: "crashed: SIGSEGV" or "exited with status 3".
std::string RecordWorkerEnd(int status, WorkerOutcome& outcome);

// The worker `pid`, whose socket the host has closed, waited for up to a
// second (not at all when `outcome` says the watchdog killed it), and
// killed and waited for when it goes on; the reason its attempt failed:
// `what` when the host ended it (`outcome` says how already), else what its
// wait status says, recorded in `outcome`, and `where`.
std::string EndOfClosedWorker(int pid, WorkerOutcome& outcome, const std::string& where,
                              const std::string& what);

// The end of the worker `pid`, which has answered the close, recorded in
// `outcome`: that answer is its last act before it exits with status 0
// (EndAfterClose), so the host does not wait while the kernel takes its
// memory back; the zygote reaps it.
void RecordEndAfterClose(int pid, WorkerOutcome& outcome) noexcept;

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_WORKERENDING_H

// WorkerEnding: how the host takes a worker process's end, for a decoder's
// worker and an encoder's alike: a worker that failed waited for and, if it
// goes on once its socket is closed, killed, its wait status recorded in
// the attempt's outcome and said as a failure's reason begins; one that
// answered the close taken to have ended with it.
//
//   const int status = ReapClosedWorker(pid, outcome.m_end == WorkerEnd::kWatchdog);
//   reason = RecordWorkerEnd(status, outcome) + " at frame 30";
//   // "crashed: SIGSEGV at frame 30", "exited with status 3 at frame 30"
#ifndef ZELTRA_MEDIA_HOST_WORKERENDING_H
#define ZELTRA_MEDIA_HOST_WORKERENDING_H

#include <string>

#include "JobLog.h"

namespace Zeltra {
namespace MediaHost {

// Milliseconds as a worker's reasons give them: whole, "5000".
std::string FormatMs(double ms);

// The signal's name as the report gives it: "SIGSEGV", or "signal 40".
std::string SignalName(int signal);

// Records in `outcome` how a worker whose wait status is `status` ended,
// and says it: "crashed: SIGSEGV" or "exited with status 3".
std::string RecordWorkerEnd(int status, WorkerOutcome& outcome);

// The wait status of the worker `pid`, whose socket the host has closed:
// waited for up to a second (not at all when it was killed), and killed
// and waited for when it goes on.
int ReapClosedWorker(int pid, bool killed);

// The end of the worker `pid`, which has answered the close, recorded in
// `outcome`: that answer is its last act before it exits with status 0
// (EndAfterClose), so the host does not wait while the kernel takes its
// memory back; the zygote reaps it.
void RecordEndAfterClose(int pid, WorkerOutcome& outcome) noexcept;

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_WORKERENDING_H

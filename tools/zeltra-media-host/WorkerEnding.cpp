/*
 * Turns the end of a worker process into a recorded outcome and the words of a failure's reason. A
 * failed worker goes through EndOfClosedWorker, which collects its wait status and has
 * RecordWorkerEnd put it into words; one that answered the close goes through RecordEndAfterClose,
 * which reads no status.
 */
#include "WorkerEnding.h"

#include <cmath>
#include <cstring>

#include <sys/wait.h>

#include "WorkerZygote.h"

namespace Zeltra {
namespace MediaHost {

std::string FormatMs(double ms) { return std::to_string(std::llround(ms)); }

std::string SignalName(int signal) {
  // Gives the name without its prefix, "SEGV" for SIGSEGV, and null for a signal that has none,
  // such as 40.
  const char* name = sigabbrev_np(signal);
  return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

std::string RecordWorkerEnd(int status, WorkerOutcome& outcome) {
  if (WIFSIGNALED(status)) {
    outcome.m_end = WorkerEnd::kSignal;
    outcome.m_signal = SignalName(WTERMSIG(status));
    return "crashed: " + outcome.m_signal;
  }
  outcome.m_end = WorkerEnd::kExited;
  // -1 stands for a status that is neither a signal's nor a normal exit's.
  outcome.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return "exited with status " + std::to_string(outcome.m_status);
}

std::string WhereIn(WorkerPhase phase, const std::string& frame, const std::string& drain) {
  switch (phase) {
    case WorkerPhase::kOpen:
      return "at open";
    case WorkerPhase::kFrames:
      return "at frame " + frame;
    case WorkerPhase::kDrain:
      return "at frame " + frame + ", " + drain;
    case WorkerPhase::kClose:
      return "at close";
  }
  return {};
}

std::string OutOfMemoryAt(const std::string& where, std::uint64_t memoryBytes) {
  // The shift gives whole MiB, rounded down: 536870912 bytes are 512.
  return "out of memory " + where + " (the worker's limit is " + std::to_string(memoryBytes >> 20) +
         " MiB, --worker-memory)";
}

std::string EndOfClosedWorker(int pid, WorkerOutcome& outcome, const std::string& where,
                              const std::string& what) {
  int status = 0;
  // The socket must be closed first, since that is what tells the worker to end.
  if (!WaitForWorker(pid, outcome.m_end == WorkerEnd::kWatchdog ? 0 : 1000, status)) {
    KillWorker(pid);
    WaitForWorker(pid, 5000, status);
  }
  // With `what` given, the wait status is dropped and `outcome` stays as the host set it.
  return what.empty() ? RecordWorkerEnd(status, outcome) + " " + where : what;
}

void RecordEndAfterClose(int pid, WorkerOutcome& outcome) noexcept {
  ForgetWorker(pid);
  outcome.m_end = WorkerEnd::kExited;
  outcome.m_status = 0;
}

}  // namespace MediaHost
}  // namespace Zeltra

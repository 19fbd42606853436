#include "WorkerEnding.h"

#include <cmath>
#include <cstring>

#include <sys/wait.h>

#include "WorkerZygote.h"

namespace Zeltra {
namespace MediaHost {

std::string FormatMs(double ms) { return std::to_string(std::llround(ms)); }

std::string SignalName(int signal) {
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
  outcome.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return "exited with status " + std::to_string(outcome.m_status);
}

int ReapClosedWorker(int pid, bool killed) {
  int status = 0;
  if (!WaitForWorker(pid, killed ? 0 : 1000, status)) {
    KillWorker(pid);
    WaitForWorker(pid, 5000, status);
  }
  return status;
}

void RecordEndAfterClose(int pid, WorkerOutcome& outcome) noexcept {
  ForgetWorker(pid);
  outcome.m_end = WorkerEnd::kExited;
  outcome.m_status = 0;
}

}  // namespace MediaHost
}  // namespace Zeltra

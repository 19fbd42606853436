// WorkerZygote: the process that decoder and encoder workers are forked
// from; a worker's first message from the host says which it is.
//
// The program forks the zygote first thing in main, while it is a single
// thread with FFmpeg's libraries loaded and nothing else done. Each worker
// is then a fork() of that small single-threaded process, never of the
// host, whose FFmpeg threads may hold locks that a child would inherit
// taken. The host asks over a socket; the zygote hands the worker its end
// of the host's socket, and tells the host the worker's process id and,
// once it has reaped it, its wait status. The zygote keeps one spare worker
// forked ahead, waiting: a spawn hands the socket and the memory bound to
// it (which bounds itself before anything else) and forks the next spare
// after the answer, so that the fork is not on the host's path.
//
// Nothing outlives the host: the zygote dies with it (a parent-death signal,
// and the end of its socket, when it kills the workers it has left), and
// each worker dies with the zygote (a parent-death signal) or when its
// socket to the host ends. A worker's shared memory is memfd only, gone
// with the last process that maps it.
//
//   StartWorkerZygote();  // in main, before anything else
//   WorkerProcess worker;
//   std::string problem;
//   if (SpawnWorker(memoryBytes, deadlineMs, worker, problem)) { talk on worker.m_fd }
//   KillWorker(worker.m_pid);
//   int status = 0;
//   WaitForWorker(worker.m_pid, deadlineMs, status);
#ifndef ZELTRA_MEDIA_HOST_WORKERZYGOTE_H
#define ZELTRA_MEDIA_HOST_WORKERZYGOTE_H

#include <cstdint>
#include <string>

namespace Zeltra {
namespace MediaHost {

// The name of the spare worker's process until it is taken (its comm).
constexpr const char* kSpareWorkerName = "zeltra-spare";

// Forks the zygote. Call it at most once, before any thread exists.
void StartWorkerZygote() noexcept;

// Whether a zygote was started and still answers.
bool WorkerZygoteRunning() noexcept;

struct WorkerProcess {
  int m_pid = -1;
  int m_fd = -1;  // the host's end of the worker's socket, owned by the caller
};

// A new worker whose address space is bounded to `memoryBytes` (0: not
// bounded); false with the reason in `problem`.
bool SpawnWorker(std::uint64_t memoryBytes, double deadlineMs, WorkerProcess& worker,
                 std::string& problem);

// Kills the worker `pid` with SIGKILL unless it has ended already.
void KillWorker(int pid) noexcept;

// Leaves the worker `pid`, which is ending, to the zygote: it reaps it, and
// its end is not kept.
void ForgetWorker(int pid) noexcept;

// Kills the worker `pid`, whose end nobody waits for, and forgets it.
void AbandonWorker(int pid) noexcept;

// The wait status of the worker `pid` once it has ended; false when it has
// not within `deadlineMs`.
bool WaitForWorker(int pid, double deadlineMs, int& status);

// Whether a worker's address space can be bounded: not in a build with
// AddressSanitizer or ThreadSanitizer, whose shadow memory takes terabytes
// of it from the start.
bool CanBoundWorkerMemory() noexcept;

// The workers of the zygote that have not been waited for: for tests.
int LiveWorkers() noexcept;

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_WORKERZYGOTE_H

// WorkerProcess: what every worker process (DecoderWorker, EncoderWorker)
// does alike on its side of the socket to the host: FFmpeg's error-level
// log lines go to the host as kLog messages, from whichever of FFmpeg's
// threads logs them; every message goes out whole, one at a time; when the
// worker's bounded memory runs out, an answer made beforehand says so and
// the worker ends; and the rehearsed faults happen as a broken
// implementation's would.
//
//   StartWorkerProcess(socket, MessageType::kReply, EncodeReply(outOfMemory));
//   SetWorkerVerbose(request.m_verbose != 0);
//   SendFromWorker(MessageType::kReply, EncodeReply(reply));
//   RehearseFault(WorkerFault::kCrash);  // does not return
#ifndef ZELTRA_MEDIA_HOST_WORKERPROCESS_H
#define ZELTRA_MEDIA_HOST_WORKERPROCESS_H

#include <string>

#include "WorkerProtocol.h"

namespace Zeltra {
namespace MediaHost {

// Sets the worker up to serve the host on `socket`: FFmpeg's log forwarded,
// and a message of `type` with `outOfMemoryBody` sent as it is, and the
// worker ended, when an allocation fails.
void StartWorkerProcess(int socket, MessageType type, const std::string& outOfMemoryBody);

// Sends the answer made for "out of memory" as it is and ends the worker:
// for an allocation of the worker's own that failed.
[[noreturn]] void EndOutOfMemory() noexcept;

// FFmpeg's whole log to standard error too (the host's --verbose).
void SetWorkerVerbose(bool verbose);

// Sends one message to the host, after any other in progress from another
// thread; false when the host has gone.
bool SendFromWorker(MessageType type, const std::string& body, int passFd = -1);

// Makes the rehearsed `fault` happen now: SIGSEGV, abort, exit status 3, a
// block or a busy loop for ever.
[[noreturn]] void RehearseFault(WorkerFault fault);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_WORKERPROCESS_H

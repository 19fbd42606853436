// WorkerProcess: what every worker process (DecoderWorker, EncoderWorker)
// does alike on its side of the socket to the host: FFmpeg's error-level
// log lines go to the host as kLog messages, from whichever of FFmpeg's
// threads logs them; every message goes out whole, one at a time; when the
// worker's bounded memory runs out, an answer made beforehand says so and
// the worker ends; its answer to the close is its last act; and the
// rehearsed faults happen as a broken implementation's would.
//
//   StartWorkerProcess(socket, MessageType::kReply, EncodeReply(outOfMemory));
//   SetWorkerVerbose(request.m_verbose != 0);
//   SendFromWorker(MessageType::kReply, EncodeReply(reply));
//   EndAfterClose(MessageType::kReply, EncodeReply(done));  // does not return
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

// Sends the answer to the host's close, a message of `type` with `body`,
// and ends the worker at once with status 0: its address space goes back
// to the kernel whole, not freed piece by piece, and without its standard
// error, which it shares with the host, so that nothing that reads the
// host's waits for that. The host takes the answer as the worker's end.
[[noreturn]] void EndAfterClose(MessageType type, const std::string& body) noexcept;

// Makes the rehearsed `fault` happen now: SIGSEGV, abort, exit status 3, a
// block or a busy loop for ever.
[[noreturn]] void RehearseFault(WorkerFault fault);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_WORKERPROCESS_H

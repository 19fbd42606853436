#include "WorkerProcess.h"

#include <array>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include "ExitStatus.h"
#include "FfmpegLog.h"
#include "WorkerChannel.h"

namespace Zeltra {
namespace MediaHost {
namespace {

int gSocket = -1;
std::mutex gSendMutex;
bool gVerbose = false;
// The answer "out of memory", made before it can be needed: when the
// worker's own allocations fail (its address space is bounded), it is sent
// as it is and the worker ends.
std::string gOutOfMemory;

void ForwardLog(void* context, int level, const char* format, va_list arguments) {
  FfmpegLogLine line{};
  if (!FormatErrorLine(context, level, format, arguments, gVerbose, line)) {
    return;
  }
  MessageWriter writer;
  writer.PutBytes(line.data(), std::strlen(line.data()));
  SendFromWorker(MessageType::kLog, writer.Body());
}

}  // namespace

void StartWorkerProcess(int socket, MessageType type, const std::string& outOfMemoryBody) {
  gSocket = socket;
  const std::array<std::uint32_t, 2> header = {static_cast<std::uint32_t>(type),
                                               static_cast<std::uint32_t>(outOfMemoryBody.size())};
  gOutOfMemory.assign(reinterpret_cast<const char*>(header.data()), sizeof header);
  gOutOfMemory += outOfMemoryBody;
  std::set_new_handler([] { EndOutOfMemory(); });
  av_log_set_level(AV_LOG_ERROR);
  av_log_set_callback(ForwardLog);
}

void EndAfterClose(MessageType type, const std::string& body) noexcept {
  SendFromWorker(type, body);
  close(STDERR_FILENO);
  _exit(Tools::kExitSuccess);
}

void EndOutOfMemory() noexcept {
  const ssize_t written = write(gSocket, gOutOfMemory.data(), gOutOfMemory.size());
  _exit(written < 0 ? Tools::kWorkerExitSilent : Tools::kWorkerExitOutOfMemory);
}

void SetWorkerVerbose(bool verbose) {
  gVerbose = verbose;
  av_log_set_level(verbose ? AV_LOG_INFO : AV_LOG_ERROR);
}

bool SendFromWorker(MessageType type, const std::string& body, int passFd) {
  const std::lock_guard<std::mutex> lock(gSendMutex);
  return SendToHost(gSocket, type, body, passFd);
}

void RehearseFault(WorkerFault fault) {
  switch (fault) {
    case WorkerFault::kCrash:
      std::signal(SIGSEGV, SIG_DFL);
      std::raise(SIGSEGV);
      break;
    case WorkerFault::kAbort:
      std::abort();
    case WorkerFault::kExit:
      // The process ends at once, its codec's threads with it: the system
      // call itself, which no sanitizer's exit handling delays.
      syscall(SYS_exit_group, Tools::kWorkerExitRehearsed);
      break;
    case WorkerFault::kHang:
      for (;;) {
        pause();
      }
    default:
      break;
  }
  // kSpin, and a SIGSEGV that did not end the process.
  for (volatile unsigned turn = 0;; turn = turn + 1) {
  }
}

}  // namespace MediaHost
}  // namespace Zeltra

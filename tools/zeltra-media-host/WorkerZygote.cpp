#include "WorkerZygote.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DecoderWorker.h"
#include "EncoderWorker.h"
#include "ExitStatus.h"
#include "WorkerChannel.h"

namespace Zeltra {
namespace MediaHost {
namespace {

enum class ZygoteOp : std::uint32_t { kSpawn = 1, kKill = 2, kSpawned = 3, kEnded = 4 };

// One message either way; a kSpawn carries the worker's socket.
struct ZygoteMessage {
  ZygoteOp m_op = ZygoteOp::kSpawn;
  std::int32_t m_pid = 0;
  std::int32_t m_status = 0;  // kEnded: the wait status; kSpawned: errno when it failed
  std::uint64_t m_memoryBytes = 0;
};

int gControl = -1;          // the host's end of the zygote's socket
std::map<int, int> gEnded;  // wait statuses not yet asked for, by pid
std::set<int> gLive;        // workers spawned, not waited for
std::set<int> gAbandoned;   // workers whose end is not kept

double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SendMessage(int fd, const ZygoteMessage& message, int passFd = -1) {
  iovec part{const_cast<ZygoteMessage*>(&message), sizeof message};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  if (passFd >= 0) {
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    cmsghdr* rights = CMSG_FIRSTHDR(&header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &passFd, sizeof passFd);
  }
  ssize_t sent = 0;
  do {
    sent = sendmsg(fd, &header, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(sizeof message);
}

// One message, 0 at the socket's end, -1 when it is not one of ours.
int ReceiveMessage(int fd, ZygoteMessage& message, int& passedFd) {
  passedFd = -1;
  iovec part{&message, sizeof message};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * 4)> control{};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  header.msg_control = control.data();
  header.msg_controllen = control.size();
  ssize_t got = 0;
  do {
    got = recvmsg(fd, &header, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  for (cmsghdr* rights = CMSG_FIRSTHDR(&header); rights != nullptr;
       rights = CMSG_NXTHDR(&header, rights)) {
    if (rights->cmsg_level == SOL_SOCKET && rights->cmsg_type == SCM_RIGHTS) {
      const std::size_t count = (rights->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t index = 0; index < count; ++index) {
        int fdPassed = -1;
        std::memcpy(&fdPassed, CMSG_DATA(rights) + index * sizeof(int), sizeof fdPassed);
        if (passedFd < 0) {
          passedFd = fdPassed;
        } else {
          close(fdPassed);
        }
      }
    }
  }
  if (got == 0) {
    return 0;
  }
  if (got != static_cast<ssize_t>(sizeof message) || (header.msg_flags & MSG_TRUNC) != 0) {
    if (passedFd >= 0) {
      close(passedFd);
    }
    return got < 0 ? 0 : -1;
  }
  return 1;
}

// The zygote's child made ready to be a worker: signals as a fresh
// process has them, and ended with the zygote.
void BecomeZygoteChild(int control, int signals, pid_t zygote) {
  close(control);
  close(signals);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != zygote) {
    _exit(Tools::kWorkerExitOrphaned);
  }
}

// The worker, bounded and run.
[[noreturn]] void RunWorker(int socket, std::uint64_t memoryBytes) {
  if (memoryBytes > 0 && CanBoundWorkerMemory()) {
    const rlimit limit{memoryBytes, memoryBytes};
    setrlimit(RLIMIT_AS, &limit);
  }
  // The host's first message says whether the worker decodes or encodes.
  std::uint32_t first = 0;
  if (!PeekFromHost(socket, first)) {
    _exit(Tools::kExitSuccess);
  }
  _exit(first == static_cast<std::uint32_t>(MessageType::kEncoderOpen) ? RunEncoderWorker(socket)
                                                                       : RunDecoderWorker(socket));
}

// The spare: a worker forked ahead of its need, which waits on
// `assignment` for the host's socket and its memory bound, so that a
// worker is ready without a fork on the host's path. Named apart from the
// workers until it is taken.
[[noreturn]] void RunSpare(int control, int signals, int assignment, pid_t zygote) {
  BecomeZygoteChild(control, signals, zygote);
  std::array<char, 16> name{};
  prctl(PR_GET_NAME, name.data());
  prctl(PR_SET_NAME, kSpareWorkerName);
  ZygoteMessage message;
  int socket = -1;
  if (ReceiveMessage(assignment, message, socket) != 1 || socket < 0) {
    _exit(Tools::kWorkerExitOrphaned);  // the zygote is gone
  }
  close(assignment);
  prctl(PR_SET_NAME, name.data());
  RunWorker(socket, message.m_memoryBytes);
}

[[noreturn]] void RunZygote(int control) {
  const pid_t self = getpid();
  sigset_t children;
  sigemptyset(&children);
  sigaddset(&children, SIGCHLD);
  sigprocmask(SIG_BLOCK, &children, nullptr);
  const int signals = signalfd(-1, &children, SFD_CLOEXEC | SFD_NONBLOCK);
  std::set<pid_t> live;
  // The spare and the zygote's end of its socket; -1 when there is none.
  pid_t spare = -1;
  int spareSocket = -1;
  auto forkSpare = [&] {
    std::array<int, 2> ends = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) != 0) {
      return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      close(ends[0]);
      RunSpare(control, signals, ends[1], self);
    }
    close(ends[1]);
    if (pid < 0) {
      close(ends[0]);
      return;
    }
    live.insert(pid);
    spare = pid;
    spareSocket = ends[0];
  };
  forkSpare();
  for (;;) {
    std::array<pollfd, 2> entries = {{{control, POLLIN, 0}, {signals, POLLIN, 0}}};
    if (poll(entries.data(), entries.size(), -1) < 0) {
      continue;
    }
    if ((entries[1].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      while (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      }
      int status = 0;
      pid_t ended = 0;
      while ((ended = waitpid(-1, &status, WNOHANG)) > 0) {
        live.erase(ended);
        if (ended == spare) {
          // Never the host's: it is made again at the next spawn.
          close(spareSocket);
          spare = -1;
          spareSocket = -1;
          continue;
        }
        ZygoteMessage notice;
        notice.m_op = ZygoteOp::kEnded;
        notice.m_pid = ended;
        notice.m_status = status;
        SendMessage(control, notice);
      }
    }
    if ((entries[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
      continue;
    }
    ZygoteMessage request;
    int socket = -1;
    const int got = ReceiveMessage(control, request, socket);
    if (got == 0) {
      // The host is gone: so are its workers.
      for (const pid_t pid : live) {
        kill(pid, SIGKILL);
      }
      _exit(0);
    }
    if (got < 0) {
      continue;
    }
    if (request.m_op == ZygoteOp::kKill) {
      if (live.count(request.m_pid) != 0 && request.m_pid != spare) {
        kill(request.m_pid, SIGKILL);
      }
      continue;
    }
    if (request.m_op != ZygoteOp::kSpawn || socket < 0) {
      if (socket >= 0) {
        close(socket);
      }
      continue;
    }
    ZygoteMessage reply;
    reply.m_op = ZygoteOp::kSpawned;
    pid_t pid = -1;
    if (spare > 0) {
      ZygoteMessage assignment;
      assignment.m_memoryBytes = request.m_memoryBytes;
      if (SendMessage(spareSocket, assignment, socket)) {
        pid = spare;
      } else {
        kill(spare, SIGKILL);  // reaped as any child; never the host's
        live.erase(spare);
      }
      close(spareSocket);
      spare = -1;
      spareSocket = -1;
    }
    if (pid < 0) {
      pid = fork();
      if (pid == 0) {
        BecomeZygoteChild(control, signals, self);
        RunWorker(socket, request.m_memoryBytes);
      }
      if (pid > 0) {
        live.insert(pid);
      }
    }
    const int forkError = errno;
    close(socket);
    if (pid < 0) {
      reply.m_pid = -1;
      reply.m_status = forkError;
    } else {
      reply.m_pid = pid;
    }
    SendMessage(control, reply);
    // The next worker's, off the host's path.
    forkSpare();
  }
}

// Takes the zygote's messages until `done` says the one waited for came,
// or the deadline passes; false then, or when the zygote is gone.
template <typename Done>
bool ReadZygote(double deadlineMs, Done done) {
  const double endMs = NowMs() + deadlineMs;
  while (gControl >= 0) {
    const double left = endMs - NowMs();
    pollfd entry{gControl, POLLIN, 0};
    const int ready = poll(&entry, 1, left <= 0 ? 0 : static_cast<int>(left) + 1);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return false;
    }
    ZygoteMessage message;
    int passed = -1;
    const int got = ReceiveMessage(gControl, message, passed);
    if (passed >= 0) {
      close(passed);
    }
    if (got == 0) {
      close(gControl);
      gControl = -1;
      return false;
    }
    if (got < 0) {
      continue;
    }
    if (message.m_op == ZygoteOp::kEnded && gAbandoned.erase(message.m_pid) == 0) {
      gEnded[message.m_pid] = message.m_status;
    }
    if (done(message)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void StartWorkerZygote() noexcept {
  if (gControl >= 0) {
    return;
  }
  std::array<int, 2> ends = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) != 0) {
    return;
  }
  const pid_t host = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != host) {
      _exit(0);
    }
    // Neither the zygote nor a worker reads the host's input or writes its
    // report.
    const int empty = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (empty >= 0) {
      dup2(empty, STDIN_FILENO);
      dup2(empty, STDOUT_FILENO);
      close(empty);
    }
    RunZygote(ends[1]);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return;
  }
  gControl = ends[0];
}

bool WorkerZygoteRunning() noexcept { return gControl >= 0; }

bool CanBoundWorkerMemory() noexcept {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

bool SpawnWorker(std::uint64_t memoryBytes, double deadlineMs, WorkerProcess& worker,
                 std::string& problem) {
  if (gControl < 0) {
    problem = "no worker can be started: the worker zygote is not running";
    return false;
  }
  std::array<int, 2> ends = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
    problem = std::string("no worker can be started: ") + std::strerror(errno);
    return false;
  }
  ZygoteMessage request;
  request.m_op = ZygoteOp::kSpawn;
  request.m_memoryBytes = memoryBytes;
  const bool sent = SendMessage(gControl, request, ends[1]);
  close(ends[1]);
  ZygoteMessage reply;
  if (!sent || !ReadZygote(deadlineMs, [&reply](const ZygoteMessage& message) {
        if (message.m_op != ZygoteOp::kSpawned) {
          return false;
        }
        reply = message;
        return true;
      })) {
    close(ends[0]);
    problem = "no worker can be started: the worker zygote does not answer";
    return false;
  }
  if (reply.m_pid <= 0) {
    close(ends[0]);
    problem = std::string("no worker can be started: ") + std::strerror(reply.m_status);
    return false;
  }
  gLive.insert(reply.m_pid);
  worker.m_pid = reply.m_pid;
  worker.m_fd = ends[0];
  return true;
}

void KillWorker(int pid) noexcept {
  if (gControl < 0 || gLive.count(pid) == 0 || gEnded.count(pid) != 0) {
    return;
  }
  ZygoteMessage request;
  request.m_op = ZygoteOp::kKill;
  request.m_pid = pid;
  SendMessage(gControl, request);
}

void ForgetWorker(int pid) noexcept {
  if (gLive.erase(pid) != 0 && gEnded.erase(pid) == 0) {
    gAbandoned.insert(pid);
  }
}

void AbandonWorker(int pid) noexcept {
  KillWorker(pid);
  ForgetWorker(pid);
}

bool WaitForWorker(int pid, double deadlineMs, int& status) {
  auto ended = [pid]() { return gEnded.find(pid); };
  if (ended() == gEnded.end()) {
    ReadZygote(deadlineMs, [pid](const ZygoteMessage& message) {
      return message.m_op == ZygoteOp::kEnded && message.m_pid == pid;
    });
  }
  const auto found = ended();
  if (found == gEnded.end()) {
    return false;
  }
  status = found->second;
  gEnded.erase(found);
  gLive.erase(pid);
  return true;
}

int LiveWorkers() noexcept {
  // The statuses that came meanwhile are taken in first.
  ReadZygote(0, [](const ZygoteMessage&) { return false; });
  int live = 0;
  for (const int pid : gLive) {
    live += gEnded.count(pid) == 0 ? 1 : 0;
  }
  return live;
}

}  // namespace MediaHost
}  // namespace Zeltra

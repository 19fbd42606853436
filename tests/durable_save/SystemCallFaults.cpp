#include "SystemCallFaults.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace Zeltra {
namespace Testing {
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kArchitecture = 0;  // filters not supported here
#endif

// The low 32 bits of argument `index` (a little-endian machine).
constexpr std::uint32_t ArgumentOffset(int index) {
  return static_cast<std::uint32_t>(offsetof(seccomp_data, args) +
                                    sizeof(std::uint64_t) * static_cast<std::size_t>(index));
}

sock_filter Statement(std::uint16_t code, std::uint32_t k) { return BPF_STMT(code, k); }
sock_filter Jump(std::uint16_t code, std::uint32_t k, std::uint8_t ifTrue, std::uint8_t ifFalse) {
  return BPF_JUMP(code, k, ifTrue, ifFalse);
}

SystemCallFault OnArgument(long number, int argument, std::uint32_t mask, std::uint32_t value,
                           SystemCallFault::Compare compare, int error) {
  SystemCallFault fault;
  fault.number = number;
  fault.error = error;
  fault.argument = argument;
  fault.mask = mask;
  fault.value = value;
  fault.compare = compare;
  return fault;
}

}  // namespace

SystemCallFault FailEveryCall(long number, int error) {
  SystemCallFault fault;
  fault.number = number;
  fault.error = error;
  return fault;
}

SystemCallFault FailOnDescriptor(long number, int fd, int error) {
  return OnArgument(number, 0, 0xffffffffU, static_cast<std::uint32_t>(fd),
                    SystemCallFault::Compare::kEqual, error);
}

SystemCallFault FailFromDescriptor(long number, int fd, int error) {
  return OnArgument(number, 0, 0xffffffffU, static_cast<std::uint32_t>(fd),
                    SystemCallFault::Compare::kAtLeast, error);
}

SystemCallFault FailUnnamedFiles(int error) {
  // O_TMPFILE includes O_DIRECTORY; its own bit alone marks an unnamed file.
  constexpr auto kUnnamed = static_cast<std::uint32_t>(O_TMPFILE & ~O_DIRECTORY);
  return OnArgument(SYS_openat, 2, kUnnamed, kUnnamed, SystemCallFault::Compare::kEqual, error);
}

SystemCallFault FailExclusiveCreation(int error) {
  constexpr auto kExclusive = static_cast<std::uint32_t>(O_CREAT | O_EXCL);
  return OnArgument(SYS_openat, 2, kExclusive, kExclusive, SystemCallFault::Compare::kEqual, error);
}

SystemCallFaults FailRenames(int error) {
  SystemCallFaults faults;
#ifdef SYS_rename
  faults.push_back(FailEveryCall(SYS_rename, error));
#endif
#ifdef SYS_renameat
  faults.push_back(FailEveryCall(SYS_renameat, error));
#endif
#ifdef SYS_renameat2
  faults.push_back(FailEveryCall(SYS_renameat2, error));
#endif
  return faults;
}

bool InstallSystemCallFaults(const SystemCallFaults& faults, std::string* why) {
  if (kArchitecture == 0) {
    *why = "seccomp filters are not set up for this architecture";
    return false;
  }
  std::vector<sock_filter> program = {
      Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      Jump(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      Statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  for (const SystemCallFault& fault : faults) {
    const auto number = static_cast<std::uint32_t>(fault.number);
    const std::uint32_t fail =
        SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(fault.error) & SECCOMP_RET_DATA);
    program.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    if (fault.argument < 0) {
      // Not this call: skip the return.
      program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1));
    } else {
      // Not this call: skip the argument test and the return.
      program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 4));
      program.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, ArgumentOffset(fault.argument)));
      program.push_back(Statement(BPF_ALU | BPF_AND | BPF_K, fault.mask));
      const std::uint16_t test =
          fault.compare == SystemCallFault::Compare::kEqual ? BPF_JEQ : BPF_JGE;
      program.push_back(Jump(BPF_JMP | test | BPF_K, fault.value, 0, 1));
    }
    program.push_back(Statement(BPF_RET | BPF_K, fail));
  }
  program.push_back(Statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));

  sock_fprog filter{};
  filter.len = static_cast<unsigned short>(program.size());
  filter.filter = program.data();
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    *why = std::string("seccomp filter refused: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool SystemCallFaultsAvailable() {
  const pid_t child = ::fork();
  if (child == 0) {
    std::string why;
    const bool installed = InstallSystemCallFaults({FailEveryCall(SYS_fsync, EIO)}, &why);
    _exit(installed && ::fsync(0) != 0 && errno == EIO ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

std::vector<int> NextDescriptors(int count) {
  std::vector<int> descriptors;
  for (int i = 0; i < count; ++i) {
    descriptors.push_back(::dup(0));
  }
  for (const int fd : descriptors) {
    ::close(fd);
  }
  return descriptors;
}

}  // namespace Testing
}  // namespace Zeltra

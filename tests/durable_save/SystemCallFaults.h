// Making chosen system calls fail in the calling process, for tests that
// need a failure the machine will not produce on its own (a disk error in
// fsync, a file system without unnamed files). A seccomp filter answers the
// matching calls with an error number instead of running them; it holds for
// the rest of the process's life, so install it in a child process:
//
//   if (fork() == 0) {
//     std::string why;
//     if (!InstallSystemCallFaults({FailEveryCall(SYS_fsync, EIO)}, &why)) _exit(2);
//     ...  // every fsync now fails with EIO
//     _exit(0);
//   }
//
// Needs no privilege. Where seccomp filters are not available,
// SystemCallFaultsAvailable() is false and InstallSystemCallFaults() fails.
#ifndef ZELTRA_TESTS_DURABLE_SAVE_SYSTEMCALLFAULTS_H
#define ZELTRA_TESTS_DURABLE_SAVE_SYSTEMCALLFAULTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace Zeltra {
namespace Testing {

// One rule: calls of system call `number` fail with `error`; with an
// `argument` index (0 to 5), only the calls whose argument, masked with
// `mask`, equals `value` (or, for kAtLeast, is `value` or more).
struct SystemCallFault {
  enum class Compare : std::uint8_t { kEqual, kAtLeast };

  long number = -1;
  int error = 0;
  int argument = -1;
  std::uint32_t mask = 0xffffffffU;
  std::uint32_t value = 0;
  Compare compare = Compare::kEqual;
};

using SystemCallFaults = std::vector<SystemCallFault>;

// Every call of `number`.
SystemCallFault FailEveryCall(long number, int error);
// Calls of `number` whose first argument, a file descriptor, is `fd`.
SystemCallFault FailOnDescriptor(long number, int fd, int error);
// Calls of `number` whose first argument is the descriptor `fd` or a higher one.
SystemCallFault FailFromDescriptor(long number, int fd, int error);
// Opening a file without a name: openat with O_TMPFILE.
SystemCallFault FailUnnamedFiles(int error);
// Creating a file exclusively: openat with O_CREAT and O_EXCL.
SystemCallFault FailExclusiveCreation(int error);
// Every system call that renames (rename, renameat, renameat2, as far as the
// machine has them).
SystemCallFaults FailRenames(int error);

// Whether this machine lets an unprivileged process install a filter.
bool SystemCallFaultsAvailable();

// Installs `faults` for this process and the children it makes from now on.
// Returns false, with the reason in `why`, when the filter is refused.
bool InstallSystemCallFaults(const SystemCallFaults& faults, std::string* why);

// The descriptors that the next `count` opens will get, lowest first: each
// open takes the lowest free number.
std::vector<int> NextDescriptors(int count);

}  // namespace Testing
}  // namespace Zeltra

#endif  // ZELTRA_TESTS_DURABLE_SAVE_SYSTEMCALLFAULTS_H

#include "FileBytes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "FileType.h"
#include "ToolErrors.h"

namespace Zeltra {
namespace Tools {
namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() { ::close(m_fd); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

[[noreturn]] void ThrowTooLarge(const std::string& name, const InputKind& kind) {
  throw Failure(name + ": more than " + LimitText(kind.m_limit) + ", the most that " + kind.m_name +
                " may hold");
}

constexpr std::size_t kReadPiece = 65536;

// `wait` in seconds as a message writes it: 10, 0.5, 2.25.
std::string SecondsText(std::chrono::milliseconds wait) {
  std::string text = std::to_string(wait.count() / 1000);
  const auto fraction = static_cast<int>(wait.count() % 1000);
  if (fraction != 0) {
    std::string digits = std::to_string(1000 + fraction).substr(1);
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  return text;
}

// Waits until the FIFO `fd` has a writer: until a byte comes or a writer
// that came has gone again. A FIFO that no writer ever opened stays quiet,
// so poll() times out.
void WaitForWriter(int fd, const std::string& path, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd request{fd, POLLIN, 0};
    const int ready =
        ::poll(&request, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready > 0) {
      return;
    }
    if (ready == 0) {
      throw Failure(path + ": no writer opened the FIFO within " + SecondsText(wait) + " seconds");
    }
    if (errno != EINTR) {
      throw Failure(path + ": cannot read: " + std::strerror(errno));
    }
  }
}

}  // namespace

std::optional<std::string> ReadFileBytes(const std::string& path, const InputKind& kind,
                                         std::chrono::milliseconds writerWait) {
  // O_NONBLOCK: opening a FIFO without a writer returns at once instead of
  // waiting for one, and so does opening a device.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      return std::nullopt;
    }
    throw Failure(path + ": cannot open: " + std::strerror(errno));
  }
  const Descriptor file(fd);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) {
    throw Failure(path + ": cannot open: " + std::strerror(errno));
  }
  if (S_ISDIR(status.st_mode) || (kind.m_regularFileOnly && !S_ISREG(status.st_mode))) {
    throw Failure(path + ": is " + FileTypeName(status.st_mode) + ", not " + kind.m_name);
  }
  if (S_ISFIFO(status.st_mode)) {
    WaitForWriter(file.Get(), path, writerWait);
  }
  // A pipe is read as it comes, once its writer is there.
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throw Failure(path + ": cannot read: " + std::strerror(errno));
  }
  std::string bytes;
  std::array<char, kReadPiece> buffer{};
  for (;;) {
    const std::size_t wanted = std::min(buffer.size(), kind.m_limit + 1 - bytes.size());
    const ssize_t got = ::read(file.Get(), buffer.data(), wanted);
    if (got == 0) {
      return bytes;
    }
    if (got > 0) {
      bytes.append(buffer.data(), static_cast<std::size_t>(got));
      if (bytes.size() > kind.m_limit) {
        ThrowTooLarge(path, kind);
      }
    } else if (errno != EINTR) {
      throw Failure(path + ": cannot read: " + std::strerror(errno));
    }
  }
}

std::string ReadStreamBytes(std::istream& in, const std::string& name, const InputKind& kind) {
  std::string bytes;
  std::array<char, kReadPiece> buffer{};
  while (in) {
    const std::size_t wanted = std::min(buffer.size(), kind.m_limit + 1 - bytes.size());
    in.read(buffer.data(), static_cast<std::streamsize>(wanted));
    bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kind.m_limit) {
      ThrowTooLarge(name, kind);
    }
  }
  if (in.bad()) {
    throw Failure(name + ": cannot read");
  }
  return bytes;
}

}  // namespace Tools
}  // namespace Zeltra

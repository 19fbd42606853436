#include "SettingsLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "ToolErrors.h"

namespace Zeltra {
namespace PolicyTool {
namespace {

// The first pause between two attempts, doubled up to the longest one: a
// short edit is waited for briefly, a long one is not polled busily.
constexpr std::chrono::milliseconds kFirstPause(1);
constexpr std::chrono::milliseconds kLongestPause(50);

std::string Seconds(std::chrono::milliseconds wait) {
  const auto count = wait.count();
  std::string text = std::to_string(count / 1000);
  if (count % 1000 != 0) {
    std::string fraction = std::to_string(1000 + count % 1000).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text + " s";
}

}  // namespace

std::string SettingsLock::LockPathFor(const std::string& settingsPath) {
  return settingsPath + ".lock";
}

SettingsLock::SettingsLock(const std::string& settingsPath, std::chrono::milliseconds wait)
    : m_fd(-1) {
  const std::string lockPath = LockPathFor(settingsPath);
  // Read access is all that flock needs, so editors that may not write the
  // lock file that another user created can still take the lock.
  m_fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (m_fd < 0) {
    throw Failure(lockPath + ": cannot open the lock file: " + std::strerror(errno));
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::chrono::milliseconds pause = kFirstPause;
  while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (error != EWOULDBLOCK) {
      ::close(m_fd);
      throw Failure(lockPath + ": cannot lock: " + std::strerror(error));
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      ::close(m_fd);
      std::string message = lockPath;
      message.append(": another editor holds the lock of ")
          .append(settingsPath)
          .append(" (waited ")
          .append(Seconds(wait))
          .append(")");
      throw Failure(message);
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

SettingsLock::~SettingsLock() { ::close(m_fd); }

}  // namespace PolicyTool
}  // namespace Zeltra

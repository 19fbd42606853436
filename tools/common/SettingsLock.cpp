#include "SettingsLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

#include <core/AtomicFileOutput.h>
#include <core/StreamError.h>

#include "FileType.h"
#include "ToolErrors.h"

namespace Zeltra {
namespace Tools {
namespace {

// The first pause between two attempts, doubled up to the longest one: a
// short edit is waited for briefly, a long one is not polled busily.
constexpr std::chrono::milliseconds kFirstPause(1);
constexpr std::chrono::milliseconds kLongestPause(50);

constexpr std::string_view kLockSuffix = ".lock";
// The longest file name where the directory's file system does not say.
constexpr long kUsualNameMax = 255;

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

// Throws Failure unless `settingsPath` can name a settings file: an empty
// path would put the lock file ".lock" in the working directory, and a
// directory's path one beside the directory.
void CheckSettingsPath(const std::string& settingsPath) {
  if (settingsPath.empty()) {
    throw Failure("the path of the settings file is empty");
  }
  struct stat status {};
  if (settingsPath.back() == '/' ||
      (::stat(settingsPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
    throw Failure(settingsPath + ": is a directory, not a settings file");
  }
}

// Gives a lock file just created the owner, group and permission bits of the
// settings file, so that whoever may edit the settings may also take the
// lock, whatever the umask of the editor who happened to create it. Without
// a settings file yet, the lock file keeps the bits that the umask gave it,
// as the settings file will. Best effort: only a privileged editor may give
// a file away, and any editor who may read the lock file can take the lock.
void MatchSettingsFile(int lockFd, const std::string& settingsPath) {
  struct stat settings {};
  if (::stat(settingsPath.c_str(), &settings) != 0 || !S_ISREG(settings.st_mode)) {
    return;
  }
  if (::fchown(lockFd, settings.st_uid, settings.st_gid) != 0 &&
      ::fchown(lockFd, static_cast<uid_t>(-1), settings.st_gid) != 0) {
    // Neither can be kept: the lock file stays the editor's.
  }
  static_cast<void>(::fchmod(lockFd, settings.st_mode & 0777));
}

// Opens the lock file at `lockPath`, creating it when missing. Never blocks
// and never follows a symbolic link: whoever may write the directory could
// otherwise point the lock file at a FIFO, a device or another user's file.
// Anything but a regular file there is refused.
int OpenLockFile(const std::string& lockPath, const std::string& settingsPath) {
  // Read access is all that flock needs, so editors that may not write the
  // lock file that another user created can still take the lock.
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  constexpr int kAttempts = 3;  // the lock file may vanish between the two opens
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = ::open(lockPath.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      MatchSettingsFile(fd, settingsPath);
      return fd;
    }
    if (errno != EEXIST) {
      break;
    }
    fd = ::open(lockPath.c_str(), kFlags);
    if (fd >= 0) {
      struct stat status {};
      if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        throw Failure(lockPath + ": cannot open the lock file: " + std::strerror(error));
      }
      if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw Failure(lockPath + ": is " + FileTypeName(status.st_mode) + ", not a lock file");
      }
      return fd;
    }
    if (errno == ELOOP) {
      throw Failure(lockPath + ": is a symbolic link, which a lock file may not be");
    }
    if (errno != ENOENT) {
      break;
    }
  }
  throw Failure(lockPath + ": cannot open the lock file: " + std::strerror(errno));
}

}  // namespace

std::string SettingsLock::LockPathFor(const std::string& settingsPath) {
  const std::string::size_type slash = settingsPath.rfind('/');
  const std::string::size_type nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string directory = slash == std::string::npos ? std::string(".")
                                : slash == 0               ? std::string("/")
                                                           : settingsPath.substr(0, slash);
  long nameMax = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) {
    nameMax = kUsualNameMax;
  }
  const auto longest = static_cast<std::size_t>(nameMax);
  const std::size_t room = longest > kLockSuffix.size() ? longest - kLockSuffix.size() : 0;
  const std::size_t nameLength = settingsPath.size() - nameStart;
  return settingsPath.substr(0, nameStart + std::min(nameLength, room)) + std::string(kLockSuffix);
}

SettingsLock::SettingsLock(const std::string& path, std::chrono::milliseconds wait) : m_fd(-1) {
  CheckSettingsPath(path);
  try {
    m_settingsPath = Core::FollowLinks(path);
  } catch (const Core::StreamError& error) {
    throw Failure(path + ": not saved: " + error.what());
  }
  const std::string& settingsPath = m_settingsPath;
  const std::string lockPath = LockPathFor(settingsPath);
  m_fd = OpenLockFile(lockPath, settingsPath);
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
          .append(wait.count() == 0 ? " (tried once)" : " (waited " + Seconds(wait) + ")");
      throw Failure(message);
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

SettingsLock::~SettingsLock() { ::close(m_fd); }

}  // namespace Tools
}  // namespace Zeltra

#include <core/AtomicFileOutput.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <string_view>
#include <utility>

#include <core/PropertySerializer.h>
#include <core/RemovalOnSignal.h>
#include <core/StreamError.h>

namespace Zeltra {
namespace Core {
namespace {

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path, int error) {
  throw StreamError("cannot " + what + " '" + path + "': " + std::strerror(error));
}

// The most that a temporary's name adds to the part taken from the target's
// name: two dots, three numbers of up to ten digits, two dashes and ".tmp".
constexpr std::size_t kTemporaryNameAddition = 2 + 3 * 10 + 2 + 4;
// The longest file name where the directory's file system does not say.
constexpr long kUsualNameMax = 255;

// The part of the target's name that its temporaries start with: the whole
// name, or as much of its front as leaves room for the rest of a
// temporary's name within the longest name that the directory takes, so
// that a target of any name the file system allows can be saved.
std::string TemporaryStem(int directoryFd, const std::string& targetName) {
  long nameMax = ::fpathconf(directoryFd, _PC_NAME_MAX);
  if (nameMax <= 0) {
    nameMax = kUsualNameMax;
  }
  const auto room = static_cast<std::size_t>(nameMax);
  return room > kTemporaryNameAddition ? targetName.substr(0, room - kTemporaryNameAddition)
                                       : std::string();
}

// A name for the temporary that no other writer picks at the same moment:
// the process id, a counter of this process and the clock. A clash with a
// leftover is still possible and is met by exclusive creation and a retry.
std::string TemporaryName(const std::string& targetName) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return "." + targetName + "." + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + "-" +
         std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ULL) + ".tmp";
}

constexpr int kNameAttempts = 100;

// Reads the decimal number at the front of `text` into `value` and drops it
// from `text`; false when `text` does not start with a digit.
bool TakeNumber(std::string_view& text, unsigned long long& value) {
  std::size_t digits = 0;
  value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 19) {
    value = value * 10 + static_cast<unsigned long long>(text[digits] - '0');
    ++digits;
  }
  text.remove_prefix(digits);
  return digits > 0;
}

// Drops `prefix` from the front of `text`; false when `text` does not start
// with it.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) {
    return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

// The process id in `name` if it is a temporary that TemporaryName() made for
// the stem `targetName` (".<stem>.<pid>-<counter>-<clock>.tmp"), else 0.
pid_t TemporaryOwner(std::string_view name, std::string_view targetName) {
  unsigned long long pid = 0;
  unsigned long long ignored = 0;
  if (TakePrefix(name, ".") && TakePrefix(name, targetName) && TakePrefix(name, ".") &&
      TakeNumber(name, pid) && TakePrefix(name, "-") && TakeNumber(name, ignored) &&
      TakePrefix(name, "-") && TakeNumber(name, ignored) && name == ".tmp" && pid > 0 &&
      pid <= 0x7fffffffULL) {
    return static_cast<pid_t>(pid);
  }
  return 0;
}

// Removes the temporaries for the stem `targetName` that processes which no longer
// exist left behind: killed after naming their temporary and before the
// rename, or while writing where files cannot be unnamed. A live process's
// temporary, and anything else in the directory, stays. Best effort: a
// failure only leaves a temporary where it was.
void RemoveStaleTemporaries(int directoryFd, const std::string& targetName) noexcept {
  const int fd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  DIR* directory = ::fdopendir(fd);
  if (directory == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(directory)) {
    const pid_t owner = TemporaryOwner(entry->d_name, targetName);
    if (owner != 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH) {
      ::unlinkat(directoryFd, entry->d_name, 0);
    }
  }
  ::closedir(directory);
}

// Creates a named temporary, with a name that starts with the stem
// `targetName`, where unnamed files are not supported. Returns its
// descriptor and sets `name`, or returns -1 with errno set.
int CreateNamedTemporary(int directoryFd, const std::string& targetName, std::string& name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = TemporaryName(targetName);
    const int fd =
        ::openat(directoryFd, candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      name = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) {
      return -1;
    }
  }
  return -1;
}

// Gives the unnamed file open as `fd` a name in the directory and returns it.
std::string LinkTemporary(int fd, int directoryFd, const std::string& targetName,
                          const std::string& directory) {
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = TemporaryName(targetName);
    // AT_EMPTY_PATH needs a privilege; the /proc link works for everyone.
    if (::linkat(fd, "", directoryFd, name.c_str(), AT_EMPTY_PATH) == 0 ||
        ::linkat(AT_FDCWD, procPath.c_str(), directoryFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return name;
    }
    if (errno != EEXIST) {
      ThrowFileError("name the new file in", directory, errno);
    }
  }
  ThrowFileError("name the new file in", directory, EEXIST);
}

// Gives the temporary just created the owner, group and permission bits of
// the file it replaces, `target`. The owner and group are kept where the
// saver may set them (a privileged saver, or one who belongs to the group),
// so that a file edited by root stays its owner's. Only the permission bits
// are kept: setuid, setgid and sticky never pass to a new file.
void TakeOwnerAndMode(int fd, const struct stat& target, const std::string& path) {
  if (::fchown(fd, target.st_uid, target.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), target.st_gid) != 0) {
    // Neither can be kept: the new file is the saver's, as any file it makes.
  }
  if (::fchmod(fd, target.st_mode & 0777) != 0) {
    ThrowFileError("give the new file the mode of", path, errno);
  }
}

// Closes the temporary and removes it from the directory, if it has a name.
void DiscardTemporary(std::FILE*& file, int directoryFd, std::string& name,
                      int& signalSlot) noexcept {
  if (file != nullptr) {
    std::fclose(file);
    file = nullptr;
  }
  if (!name.empty()) {
    ::unlinkat(directoryFd, name.c_str(), 0);
    name.clear();
  }
  UnregisterRemovalOnSignal(signalSlot);
  signalSlot = -1;
}

// The kind of file that `mode` (st_mode) describes, with its article, for
// the files that a save refuses.
const char* KindOfFile(mode_t mode) noexcept {
  switch (mode & S_IFMT) {
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFSOCK:
      return "a socket";
    default:
      return "not a regular file";
  }
}

// "'path'", or "'path' (which leads to 'target')" when links lie between.
std::string Named(const std::string& path, const std::string& target) {
  return "'" + path + "'" + (target == path ? std::string() : " (which leads to '" + target + "')");
}

// The path that the symbolic link at `link` holds. Throws StreamError.
std::string ReadLink(const std::string& link, const std::string& path) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length < 0) {
    ThrowFileError("follow the symbolic link", link, errno);
  }
  if (static_cast<std::size_t>(length) >= target.size()) {
    throw StreamError("cannot save to '" + path + "': the symbolic link '" + link +
                      "' holds a path longer than " + std::to_string(PATH_MAX) + " bytes");
  }
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// Opens the FIFO or character device at `path` to write into it in place.
// Throws StreamError.
std::FILE* OpenInPlace(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO that nobody reads would wait for a
  // reader for ever.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENXIO) {
      throw StreamError("cannot write to '" + path +
                        "': it is a FIFO that no process has open for reading");
    }
    ThrowFileError("open", path, errno);
  }
  struct stat status {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &status) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowFileError("open", path, error);
  }
  if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) {
    ::close(fd);
    throw StreamError("cannot write to '" + path + "': it changed while being opened");
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    ThrowFileError("open", path, error);
  }
  return file;
}

}  // namespace

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int links = 0;; ++links) {
    struct stat status {};
    // A path that cannot be looked at is left to the opening, whose error
    // names the reason.
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return current;
    }
    if (links == kMostSymbolicLinks) {
      throw StreamError("cannot save to '" + path + "': more than " +
                        std::to_string(kMostSymbolicLinks) +
                        " symbolic links follow one another from it: " + std::strerror(ELOOP));
    }
    std::string target = ReadLink(current, path);
    const std::string::size_type slash = current.rfind('/');
    if (!target.empty() && target.front() != '/' && slash != std::string::npos) {
      target.insert(0, current, 0, slash + 1);
    }
    current = std::move(target);
  }
}

AtomicFileOutput::AtomicFileOutput(const std::string& path, SpecialFiles specialFiles)
    : m_path(path), m_target(path) {
  // A FIFO or a device is looked at through every link, the kernel's own
  // links of /proc and /dev included, and opened by the path given.
  struct stat special {};
  if (!path.empty() && ::stat(path.c_str(), &special) == 0 && !S_ISREG(special.st_mode) &&
      !S_ISDIR(special.st_mode)) {
    if (specialFiles == SpecialFiles::kWriteInto &&
        (S_ISFIFO(special.st_mode) || S_ISCHR(special.st_mode))) {
      m_file = OpenInPlace(path);
      m_inPlace = true;
      m_seekable = ::lseek(::fileno(m_file), 0, SEEK_CUR) >= 0;
      return;
    }
    throw StreamError("cannot save to '" + path + "': it is " + KindOfFile(special.st_mode) +
                      ", which a save cannot replace; only a regular file is replaced whole");
  }

  m_target = FollowLinks(path);
  const std::string::size_type slash = m_target.rfind('/');
  m_directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : m_target.substr(0, slash));
  m_targetName = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
  if (m_targetName.empty() || m_targetName == "." || m_targetName == "..") {
    throw StreamError("cannot save to " + Named(path, m_target) + ": the path names no file");
  }

  m_directoryFd = ::open(m_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_directoryFd < 0) {
    ThrowFileError("open the directory", m_directory, errno);
  }

  try {
    // A plain write keeps the mode of the file it overwrites; a directory
    // cannot be overwritten, so nothing is created for one.
    struct stat target {};
    const bool replaces = ::fstatat(m_directoryFd, m_targetName.c_str(), &target, 0) == 0;
    if (replaces && S_ISDIR(target.st_mode)) {
      throw StreamError("cannot save to " + Named(path, m_target) + ": it is a directory");
    }
    const std::string stem = TemporaryStem(m_directoryFd, m_targetName);
    RemoveStaleTemporaries(m_directoryFd, stem);
    // An unnamed file vanishes by itself if the process dies before Commit().
    int fd = ::openat(m_directoryFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      fd = CreateNamedTemporary(m_directoryFd, stem, m_temporaryName);
      if (fd >= 0) {
        m_signalSlot = RegisterRemovalOnSignal(m_directory + "/" + m_temporaryName, false);
      }
    }
    if (fd < 0) {
      ThrowFileError("create a file in", m_directory, errno);
    }
    try {
      if (replaces && S_ISREG(target.st_mode)) {
        TakeOwnerAndMode(fd, target, m_path);
      }
    } catch (...) {
      ::close(fd);
      throw;
    }
    m_file = ::fdopen(fd, "wb");
    if (m_file == nullptr) {
      const int error = errno;
      ::close(fd);
      ThrowFileError("open", m_path, error);
    }
  } catch (...) {
    DiscardTemporary(m_file, m_directoryFd, m_temporaryName, m_signalSlot);
    ::close(m_directoryFd);
    throw;
  }
}

AtomicFileOutput::~AtomicFileOutput() {
  DiscardTemporary(m_file, m_directoryFd, m_temporaryName, m_signalSlot);
  if (m_directoryFd >= 0) {
    ::close(m_directoryFd);
  }
}

void AtomicFileOutput::Write(const void* data, std::size_t size) {
  if (m_file == nullptr) {
    throw StreamError("cannot write '" + m_path + "': the file is closed");
  }
  if (std::fwrite(data, 1, size, m_file) != size) {
    ThrowFileError("write", m_path, errno);
  }
}

std::int64_t AtomicFileOutput::Seek(std::int64_t offset, int whence) {
  if (m_file == nullptr) {
    throw StreamError("cannot seek in '" + m_path + "': the file is closed");
  }
  // The bytes before the seek are written first, so that a failure to write
  // them is not taken for one to seek.
  if (std::fflush(m_file) != 0) {
    ThrowFileError("write", m_path, errno);
  }
  if (::fseeko(m_file, static_cast<off_t>(offset), whence) != 0) {
    ThrowFileError("seek in", m_path, errno);
  }
  const off_t position = ::ftello(m_file);
  if (position < 0) {
    ThrowFileError("seek in", m_path, errno);
  }
  return static_cast<std::int64_t>(position);
}

void AtomicFileOutput::Commit() {
  if (m_file == nullptr) {
    throw StreamError("cannot commit '" + m_path + "': the file is closed");
  }
  try {
    // A failed write may have lost bytes that a later flush cannot bring back.
    if (std::ferror(m_file) != 0) {
      throw StreamError("cannot commit '" + m_path + "': an earlier write failed");
    }
    if (std::fflush(m_file) != 0) {
      ThrowFileError("write", m_path, errno);
    }
    if (m_inPlace) {
      // A FIFO or a device has nothing to force to disk or to rename.
      std::FILE* file = m_file;
      m_file = nullptr;
      if (std::fclose(file) != 0) {
        ThrowFileError("close", m_path, errno);
      }
      return;
    }
    if (::fsync(::fileno(m_file)) != 0) {
      ThrowFileError("force to disk", m_path, errno);
    }
    if (m_temporaryName.empty()) {
      m_temporaryName = LinkTemporary(::fileno(m_file), m_directoryFd,
                                      TemporaryStem(m_directoryFd, m_targetName), m_directory);
      m_signalSlot = RegisterRemovalOnSignal(m_directory + "/" + m_temporaryName, false);
    }
    std::FILE* file = m_file;
    m_file = nullptr;
    if (std::fclose(file) != 0) {
      ThrowFileError("close", m_path, errno);
    }
    if (::renameat(m_directoryFd, m_temporaryName.c_str(), m_directoryFd, m_targetName.c_str()) !=
        0) {
      ThrowFileError("rename the new file over", m_path, errno);
    }
  } catch (...) {
    DiscardTemporary(m_file, m_directoryFd, m_temporaryName, m_signalSlot);
    throw;
  }
  m_temporaryName.clear();
  UnregisterRemovalOnSignal(m_signalSlot);
  m_signalSlot = -1;
  if (::fsync(m_directoryFd) != 0) {
    throw StreamError("cannot force the directory of '" + m_path +
                      "' to disk: " + std::strerror(errno) + "; the new contents are in place");
  }
}

void SavePropertyTree(const Property& tree, const std::string& path) {
  const boost::intrusive_ptr<AtomicFileOutput> out(new AtomicFileOutput(path));
  PropertySerializer::Serialize(tree, out, false);
  out->Commit();
}

}  // namespace Core
}  // namespace Zeltra

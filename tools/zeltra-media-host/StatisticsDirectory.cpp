#include "StatisticsDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <core/RemovalOnSignal.h>

#include "FfmpegHandles.h"

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr std::string_view kPrefix = "zeltra-media-host-";

// The process id in `name` if it is a scratch directory's name
// ("zeltra-media-host-<pid>-XXXXXX"), else 0.
pid_t ScratchOwner(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) {
    return 0;
  }
  name.remove_prefix(kPrefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  const bool followedByDash = end != name.data() + name.size() && *end == '-';
  return error == std::errc() && followedByDash && pid > 0 ? pid : 0;
}

// Removes the scratch directories in `base` that processes of this user
// which no longer exist left behind (killed by SIGKILL, say). Another
// user's directory, a live process's, and anything that is not a directory
// stay. Best effort: a failure leaves a directory where it was.
void RemoveStaleScratchDirectories(const std::filesystem::path& base) noexcept {
  std::error_code error;
  std::filesystem::directory_iterator entries(base, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::filesystem::path& path = entries->path();
    const pid_t owner = ScratchOwner(path.filename().string());
    if (owner == 0 || owner == ::getpid()) {
      continue;
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
      continue;
    }
    if (::kill(owner, 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
}

}  // namespace

StatisticsDirectory::StatisticsDirectory() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    throw MediaError("cannot find the temporary directory: " + error.message());
  }
  RemoveStaleScratchDirectories(base);
  try {
    m_directory.emplace(std::string(kPrefix) + std::to_string(::getpid()) + "-", base);
  } catch (const std::system_error& failure) {
    throw MediaError(failure.what());
  }
  m_signalSlot = Core::RegisterRemovalOnSignal(m_directory->Path().string(), true);
}

StatisticsDirectory::~StatisticsDirectory() {
  // Removed before the slot is given up: a signal in between finds the path
  // already gone, where the other order would leave the directory behind.
  m_directory.reset();
  Core::UnregisterRemovalOnSignal(m_signalSlot);
}

}  // namespace MediaHost
}  // namespace Zeltra

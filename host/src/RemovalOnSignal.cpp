#include <core/RemovalOnSignal.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace Zeltra {
namespace Core {
namespace {

// A path waiting for removal. The path is written while the slot is
// kWriting and read by the handler only while it is kReady.
struct Slot {
  enum State : int { kFree, kWriting, kReady };
  std::atomic<int> m_state{kFree};
  bool m_directory = false;
  std::array<char, PATH_MAX> m_path{};
};

// The handler reads the slots' states, which only a lock-free atomic allows.
static_assert(std::atomic<int>::is_always_lock_free, "a slot's state must be lock-free");

// A program has a scratch directory or two and a temporary per save in
// progress; more than this many at once are not removed on a signal.
constexpr std::size_t kSlots = 32;
std::array<Slot, kSlots> g_slots;

// Removes the files and empty directories in `path`, then `path` itself,
// with async-signal-safe calls only: the entries are read with getdents64,
// not readdir, which may allocate. Entries removed while reading may make
// the kernel skip others, so reading starts over until nothing is left.
void RemoveDirectory(const char* path) noexcept {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  alignas(dirent64) std::array<char, 4096> buffer{};
  constexpr int kPasses = 8;
  for (int pass = 0; pass < kPasses; ++pass) {
    bool removed = false;
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
      const ssize_t got = ::getdents64(fd, buffer.data(), buffer.size());
      if (got <= 0) {
        break;
      }
      for (ssize_t offset = 0; offset < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
        offset += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
          continue;
        }
        if (::unlinkat(fd, name, 0) == 0 || ::unlinkat(fd, name, AT_REMOVEDIR) == 0) {
          removed = true;
        }
      }
    }
    if (!removed) {
      break;
    }
  }
  ::close(fd);
  ::rmdir(path);
}

extern "C" void RemoveRegisteredPaths(int signal) {
  for (Slot& slot : g_slots) {
    if (slot.m_state.load(std::memory_order_acquire) != Slot::kReady) {
      continue;
    }
    if (slot.m_directory) {
      RemoveDirectory(slot.m_path.data());
    } else {
      ::unlink(slot.m_path.data());
    }
  }
  // SA_RESETHAND has restored the default action; the signal, blocked while
  // the handler runs, takes effect as the handler returns.
  ::raise(signal);
}

void InstallFor(int signal) noexcept {
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = RemoveRegisteredPaths;
  action.sa_flags = SA_RESETHAND;
  sigfillset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallRemovalOnSignal() noexcept {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    InstallFor(signal);
  }
}

int RegisterRemovalOnSignal(const std::string& path, bool directory) noexcept {
  if (path.empty() || path.size() >= PATH_MAX) {
    return -1;
  }
  for (std::size_t index = 0; index < kSlots; ++index) {
    Slot& slot = g_slots[index];
    int expected = Slot::kFree;
    if (slot.m_state.compare_exchange_strong(expected, Slot::kWriting, std::memory_order_acquire)) {
      std::memcpy(slot.m_path.data(), path.c_str(), path.size() + 1);
      slot.m_directory = directory;
      slot.m_state.store(Slot::kReady, std::memory_order_release);
      return static_cast<int>(index);
    }
  }
  return -1;
}

void UnregisterRemovalOnSignal(int slot) noexcept {
  if (slot >= 0 && static_cast<std::size_t>(slot) < kSlots) {
    g_slots[static_cast<std::size_t>(slot)].m_state.store(Slot::kFree, std::memory_order_release);
  }
}

}  // namespace Core
}  // namespace Zeltra

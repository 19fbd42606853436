// StatisticsDirectory: the scratch directory of a multi-pass encode, for the
// statistics of its first pass: a Core::ScratchDirectory that the program's
// signal handler removes too, made after removing the ones of processes that
// are gone.
//
//   StatisticsDirectory scratch;                      // throws MediaError
//   const std::string stats = scratch.File("x264.stats");
//
// The directory is "zeltra-media-host-<pid>-XXXXXX" in the system's
// temporary directory. When SIGINT or SIGTERM ends a program that installed
// Core::InstallRemovalOnSignal(), the handler removes it; one that a killed
// process left behind is removed by the next StatisticsDirectory of the same
// user, once no process of that id exists. Processes are told apart by their
// ids, so programs that share a temporary directory are expected to share a
// process id namespace.
#ifndef ZELTRA_MEDIA_HOST_STATISTICSDIRECTORY_H
#define ZELTRA_MEDIA_HOST_STATISTICSDIRECTORY_H

#include <optional>
#include <string>

#include <core/ScratchDirectory.h>

namespace Zeltra {
namespace MediaHost {

class StatisticsDirectory {
 public:
  // Removes the scratch directories of processes that no longer exist, then
  // creates a new one and registers it for removal on a signal. Throws
  // MediaError when it cannot.
  StatisticsDirectory();
  ~StatisticsDirectory();

  StatisticsDirectory(const StatisticsDirectory&) = delete;
  StatisticsDirectory& operator=(const StatisticsDirectory&) = delete;

  // The path of `name` inside the directory.
  std::string File(const std::string& name) const { return m_directory->File(name); }

 private:
  std::optional<Core::ScratchDirectory> m_directory;  // set by the constructor
  int m_signalSlot = -1;                              // for Core::RegisterRemovalOnSignal
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_STATISTICSDIRECTORY_H

// ScratchDirectory: a private directory for scratch files (the statistics
// of a first encoding pass), made on construction, removed with everything
// in it on destruction.
//
//   ScratchDirectory scratch;                         // throws MediaError
//   const std::string stats = scratch.File("x264.stats");
//
// The directory is "zeltra-media-host-<pid>-XXXXXX" in the system's
// temporary directory. When SIGINT or SIGTERM ends a program that installed
// Core::InstallRemovalOnSignal(), the handler removes it; one that a killed
// process left behind is removed by the next ScratchDirectory of the same
// user, once no process of that id exists. Processes are told apart by their
// ids, so programs that share a temporary directory are expected to share a
// process id namespace.
#ifndef ZELTRA_MEDIA_HOST_SCRATCHDIRECTORY_H
#define ZELTRA_MEDIA_HOST_SCRATCHDIRECTORY_H

#include <filesystem>
#include <string>

namespace Zeltra {
namespace MediaHost {

class ScratchDirectory {
 public:
  // Removes the scratch directories of processes that no longer exist, then
  // creates a new one, readable by its owner only, in the system's
  // temporary directory. Throws MediaError when it cannot.
  ScratchDirectory();
  ~ScratchDirectory();

  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The path of `name` inside the directory.
  std::string File(const std::string& name) const;

 private:
  std::filesystem::path m_path;
  int m_signalSlot = -1;  // for Core::RegisterRemovalOnSignal
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_SCRATCHDIRECTORY_H

// ScratchDirectory: a private directory for scratch files (the statistics
// of a first encoding pass), made on construction, removed with everything
// in it on destruction.
//
//   ScratchDirectory scratch;                         // throws MediaError
//   const std::string stats = scratch.File("x264.stats");
#ifndef ZELTRA_MEDIA_HOST_SCRATCHDIRECTORY_H
#define ZELTRA_MEDIA_HOST_SCRATCHDIRECTORY_H

#include <filesystem>
#include <string>

namespace Zeltra {
namespace MediaHost {

class ScratchDirectory {
 public:
  // Creates a new directory, readable by its owner only, in the system's
  // temporary directory. Throws MediaError when it cannot.
  ScratchDirectory();
  ~ScratchDirectory();

  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The path of `name` inside the directory.
  std::string File(const std::string& name) const;

 private:
  std::filesystem::path m_path;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_SCRATCHDIRECTORY_H

/// \class Zeltra::Core::ScratchDirectory
/// ScratchDirectory: a new, private directory for scratch files, removed with
/// everything in it when the object goes.
///
/// ```
///   Zeltra::Core::ScratchDirectory scratch("zeltra-encode-");
///   const std::string stats = scratch.File("pass1.stats");
/// ```
///
/// The directory is "<prefix>XXXXXX" in the system's temporary directory
/// (or another parent), the last six characters chosen so that the name is
/// new, readable and writable by its owner only. Removal is best effort:
/// what cannot be removed stays. A program that wants it removed when a
/// signal ends it registers it with RegisterRemovalOnSignal().
#ifndef ZELTRA_CORE_SCRATCHDIRECTORY_H
#define ZELTRA_CORE_SCRATCHDIRECTORY_H

#include <filesystem>
#include <string>

#include <core/HostExport.h>

namespace Zeltra {
namespace Core {

class ZELTRA_HOST_API ScratchDirectory {
 public:
  /// Creates the directory "<prefix>XXXXXX" in `parent`. Throws
  /// std::system_error, whose what() names `parent` and the system's
  /// reason, when it cannot; the default parent throws
  /// std::filesystem::filesystem_error when there is no temporary directory.
  explicit ScratchDirectory(const std::string& prefix, const std::filesystem::path& parent =
                                                           std::filesystem::temp_directory_path());
  /// Removes the directory with everything in it.
  ~ScratchDirectory();

  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  /// The directory.
  const std::filesystem::path& Path() const noexcept { return m_path; }
  /// The path of `name` inside the directory.
  std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

}  // namespace Core
}  // namespace Zeltra

#endif  // ZELTRA_CORE_SCRATCHDIRECTORY_H

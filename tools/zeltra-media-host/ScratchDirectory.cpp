#include "ScratchDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "FfmpegHandles.h"

namespace Zeltra {
namespace MediaHost {

ScratchDirectory::ScratchDirectory() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    throw MediaError("cannot find the temporary directory: " + error.message());
  }
  std::string pattern = (base / "zeltra-media-host-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    throw MediaError("cannot create a scratch directory in '" + base.string() +
                     "': " + std::strerror(errno));
  }
  m_path = name.data();
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchDirectory::File(const std::string& name) const {
  return (m_path / name).string();
}

}  // namespace MediaHost
}  // namespace Zeltra

#include <core/ScratchDirectory.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace Zeltra {
namespace Core {

ScratchDirectory::ScratchDirectory(const std::string& prefix, const std::filesystem::path& parent) {
  const std::string pattern = (parent / (prefix + "XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp() makes the directory with mode 0700.
  if (::mkdtemp(name.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot create a scratch directory in '" + parent.string() + "'");
  }
  m_path = name.data();
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

}  // namespace Core
}  // namespace Zeltra

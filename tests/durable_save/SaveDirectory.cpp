#include "SaveDirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "SystemCallFaults.h"

namespace Zeltra {
namespace Testing {

namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot read " + path);
  }
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file.flush()) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::size_t OpenDescriptorCount() {
  // The iterator's own descriptor is counted too, the same each time.
  const fs::directory_iterator entries("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
}

const char* Describe(TemporaryKind kind) {
  return kind == TemporaryKind::kUnnamed ? "unnamed temporary" : "named temporary";
}

bool UnnamedFilesSupported(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  ::close(fd);
  return true;
}

bool CanUse(TemporaryKind kind, const fs::path& directory, std::string* why) {
  if (kind == TemporaryKind::kUnnamed) {
    if (!UnnamedFilesSupported(directory)) {
      *why = "the file system of " + directory.string() + " has no unnamed files (O_TMPFILE)";
      return false;
    }
    return true;
  }
  if (!SystemCallFaultsAvailable()) {
    *why = "seccomp filters are not available, so unnamed files cannot be refused";
    return false;
  }
  return true;
}

bool UseTemporaryKind(TemporaryKind kind, std::string* why) {
  return kind == TemporaryKind::kUnnamed ||
         InstallSystemCallFaults({FailUnnamedFiles(EOPNOTSUPP)}, why);
}

bool IsTemporaryFor(const std::string& name, const std::string& target) {
  std::string escaped;
  for (const char c : target) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
      escaped += '\\';
    }
    escaped += c;
  }
  return std::regex_match(name, std::regex("\\." + escaped + "\\.[0-9]+-[0-9]+-[0-9]+\\.tmp"));
}

}  // namespace Testing
}  // namespace Zeltra

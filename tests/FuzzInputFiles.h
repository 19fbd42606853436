// The files a fuzz target starts from or keeps (its seeds and regression
// inputs), for the ordinary test suite to replay them.
//
//   for (const auto& path : FuzzInputFiles(kFuzzDirectory / "regressions")) {
//     Read(FileBytes(path));
//   }
#ifndef ZELTRA_TESTS_FUZZINPUTFILES_H
#define ZELTRA_TESTS_FUZZINPUTFILES_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Zeltra {
namespace Testing {

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The regular files of `directory`, sorted, but for hidden ones such as
// .gitkeep.
inline std::vector<std::filesystem::path> FuzzInputFiles(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace Testing
}  // namespace Zeltra

#endif  // ZELTRA_TESTS_FUZZINPUTFILES_H

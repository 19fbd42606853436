#include "WorkerProcesses.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "WorkerZygote.h"

namespace Zeltra {
namespace MediaHost {

int OpenDescriptors() {
  int count = 0;
  DIR* directory = opendir("/proc/self/fd");
  while (directory != nullptr && readdir(directory) != nullptr) {
    ++count;
  }
  if (directory != nullptr) {
    closedir(directory);
  }
  return count;
}

std::vector<std::pair<int, std::string>> NamedChildrenOf(int parent) {
  std::vector<std::pair<int, std::string>> children;
  DIR* directory = opendir("/proc");
  while (dirent* entry = directory != nullptr ? readdir(directory) : nullptr) {
    const int pid = std::atoi(entry->d_name);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (pid <= 0 || !std::getline(stat, line) || line.rfind(')') == std::string::npos ||
        line.find('(') == std::string::npos) {
      continue;
    }
    // pid (name) state ppid ...
    const std::size_t open = line.find('(') + 1;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string state;
    int ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent) {
      children.emplace_back(pid, line.substr(open, line.rfind(')') - open));
    }
  }
  if (directory != nullptr) {
    closedir(directory);
  }
  return children;
}

std::vector<int> ChildrenOf(int parent) {
  std::vector<int> children;
  for (const auto& [pid, name] : NamedChildrenOf(parent)) {
    children.push_back(pid);
  }
  return children;
}

namespace {

std::size_t WorkersNow() {
  std::size_t workers = 0;
  for (const int zygote : ChildrenOf(getpid())) {
    std::size_t spares = 0;
    for (const auto& [pid, name] : NamedChildrenOf(zygote)) {
      (name == kSpareWorkerName ? spares : workers) += 1;
    }
    EXPECT_LE(spares, 1U);
  }
  return workers;
}

}  // namespace

std::size_t WorkerProcesses() {
  // A worker that has answered its close may still be exiting: up to 5 s.
  std::size_t workers = WorkersNow();
  for (int wait = 0; workers != 0 && wait < 100; ++wait) {
    usleep(50000);
    workers = WorkersNow();
  }
  return workers;
}

}  // namespace MediaHost
}  // namespace Zeltra

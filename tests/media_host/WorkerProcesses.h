// What the worker tests look at in /proc: this process's descriptors, the
// processes under it, and the workers alive under the zygote.
//
//   const int before = OpenDescriptors();
//   ... run crashing workers ...
//   EXPECT_EQ(OpenDescriptors(), before);
//   EXPECT_EQ(WorkerProcesses(), 0U);
#ifndef ZELTRA_MEDIA_HOST_TESTS_WORKERPROCESSES_H
#define ZELTRA_MEDIA_HOST_TESTS_WORKERPROCESSES_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Zeltra {
namespace MediaHost {

// The descriptors open in this process.
int OpenDescriptors();

// The processes whose parent is `parent`, with their names.
std::vector<std::pair<int, std::string>> NamedChildrenOf(int parent);
std::vector<int> ChildrenOf(int parent);

// The workers alive: the children of this process's children (the zygote)
// but for the spare that the zygote keeps ready, once those still exiting
// after their close have ended (up to 5 s). More than one spare fails the
// calling test.
std::size_t WorkerProcesses();

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_TESTS_WORKERPROCESSES_H

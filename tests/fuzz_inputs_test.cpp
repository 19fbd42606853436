// The fuzzer's inputs, replayed by the ordinary test suite: every kept
// regression input is read or rejected with SerializationError, and every
// seed of the corpus is a settings tree in the serializer's own encoding.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FuzzInputFiles.h"
#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

namespace fs = std::filesystem;
using Proc::PolicyDefault;

const fs::path kFuzzDirectory = ZELTRA_FUZZ_DIR;

// Runs `read`; true when it read, false when it threw SerializationError.
// Any other exception leaves the test.
template <class Read>
bool ReadsOrRejects(Read read) {
  try {
    read();
    return true;
  } catch (const Core::SerializationError&) {
    return false;
  }
}

TEST(FuzzInputs, RegressionsAreReadOrRejected) {
  const std::vector<fs::path> files = FuzzInputFiles(kFuzzDirectory / "regressions");
  ASSERT_FALSE(files.empty());
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = FileBytes(path);
    Core::Property root("untouched");
    EXPECT_NO_THROW({
      if (!ReadsOrRejects([&] {
            Core::PropertySerializer::Deserialize(root, new Core::MemoryDataInput(bytes), false);
          })) {
        EXPECT_EQ(root.GetString(), "untouched");
        EXPECT_EQ(root.Count(), 0u);
      }
    });
    const auto policy = PolicyDefault::CreateDecoderPolicy();
    const std::string before = SerializedBytes(*policy);
    EXPECT_NO_THROW({
      if (!ReadsOrRejects([&] { policy->Deserialize(new Core::MemoryDataInput(bytes)); })) {
        EXPECT_EQ(SerializedBytes(*policy), before);
      }
    });
  }
}

TEST(FuzzInputs, SeedsAreSettingsTrees) {
  const std::vector<fs::path> files = FuzzInputFiles(kFuzzDirectory / "corpus");
  ASSERT_FALSE(files.empty());
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = FileBytes(path);
    Core::Property tree;
    Core::PropertySerializer::Deserialize(tree, new Core::MemoryDataInput(bytes), false);
    EXPECT_EQ(TreeBytes(tree), bytes);
    EXPECT_EQ(ChildNames(tree), (Names{"Order", "Disabled"}));
    const auto policy = PolicyDefault::CreateMuxerPolicy();
    EXPECT_NO_THROW(policy->Deserialize(new Core::MemoryDataInput(bytes)));
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

// The host's scratch directory: a new private directory in the parent given
// (the system's temporary directory by default), removed with everything in
// it, and an error that names the parent when it cannot be made.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include <core/ScratchDirectory.h>

namespace Zeltra {
namespace Testing {
namespace {

namespace fs = std::filesystem;
using Core::ScratchDirectory;

TEST(ScratchDirectory, IsANewPrivateDirectoryInItsParentRemovedWithItsContents) {
  const ScratchDirectory parent("zeltra-scratch-test-");
  fs::path path;
  {
    const ScratchDirectory scratch("made-", parent.Path());
    path = scratch.Path();
    EXPECT_EQ(path.parent_path(), parent.Path());
    const std::string name = path.filename().string();
    EXPECT_EQ(name.size(), std::string("made-XXXXXX").size()) << name;
    EXPECT_EQ(name.rfind("made-", 0), 0u) << name;
    ASSERT_TRUE(fs::is_directory(path));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);

    EXPECT_EQ(scratch.File("pass1.stats"), (path / "pass1.stats").string());
    std::ofstream(scratch.File("pass1.stats")) << "statistics";
    fs::create_directories(path / "nested" / "empty");
    std::ofstream((path / "nested" / "file").string()) << "x";
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(parent.Path()));
}

TEST(ScratchDirectory, DirectoriesOfOnePrefixAreDistinct) {
  const ScratchDirectory parent("zeltra-scratch-test-");
  const ScratchDirectory first("same-", parent.Path());
  const ScratchDirectory second("same-", parent.Path());
  EXPECT_NE(first.Path(), second.Path());
  EXPECT_TRUE(fs::is_directory(first.Path()));
  EXPECT_TRUE(fs::is_directory(second.Path()));
}

TEST(ScratchDirectory, TheDefaultParentIsTheSystemsTemporaryDirectory) {
  const ScratchDirectory parent("zeltra-scratch-test-");
  const char* const saved = std::getenv("TMPDIR");
  const std::optional<std::string> savedTmpdir =
      saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("TMPDIR", parent.Path().c_str(), 1);
  std::optional<fs::path> madeIn;
  {
    const ScratchDirectory scratch("default-");
    madeIn = scratch.Path().parent_path();
  }
  if (savedTmpdir) {
    ::setenv("TMPDIR", savedTmpdir->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(madeIn, parent.Path());
}

TEST(ScratchDirectory, ThrowsNamingTheParentWhenItCannotMakeTheDirectory) {
  const ScratchDirectory parent("zeltra-scratch-test-");
  const fs::path missing = parent.Path() / "missing";
  try {
    const ScratchDirectory scratch("never-", missing);
    FAIL() << "made " << scratch.Path();
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::error_code(ENOENT, std::generic_category()));
    EXPECT_EQ(std::string(error.what()), "cannot create a scratch directory in '" +
                                             missing.string() + "': " + error.code().message());
  }
  EXPECT_TRUE(fs::is_empty(parent.Path()));
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

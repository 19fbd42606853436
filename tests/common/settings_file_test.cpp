// Settings files and their lock files, in process: the lock file's owner and
// permission bits, and the size limit that saving keeps so that every file
// saved can be read again.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include <core/ScratchDirectory.h>

#include "../durable_save/ChildProcess.h"
#include "../durable_save/SaveDirectory.h"
#include "InputLimits.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "SettingsLock.h"
#include "ToolErrors.h"

namespace Zeltra {
namespace Tools {
namespace {

using Core::ScratchDirectory;
using Testing::RunInChild;

std::string ModeAndOwner(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return "missing";
  }
  return std::to_string(status.st_mode & 07777) + " " + std::to_string(status.st_uid) + ":" +
         std::to_string(status.st_gid);
}

// The lock file that an editor creates takes the settings file's owner,
// group and permission bits, whatever the editor's umask; without a settings
// file, the bits that the umask leaves, as the new settings file will have.
TEST(SettingsLockFile, TakesTheSettingsFilesBitsAndOwner) {
  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? 4321 : ::geteuid();
  const gid_t group = root ? 4322 : ::getegid();
  const struct {
    const char* description;
    int settingsMode;  // -1: no settings file
    mode_t umask;
    mode_t lockMode;
  } cases[] = {
      {"group-writable settings, strict umask", 0664, 077, 0664},
      {"private settings, loose umask", 0600, 0, 0600},
      {"no settings file yet", -1, 027, 0640},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.description);
    ScratchDirectory directory("zeltra-settings-file-");
    const std::string settings = directory.File("policy.settings");
    if (test.settingsMode >= 0) {
      Testing::WriteFileBytes(settings, "x");
      ASSERT_EQ(::chmod(settings.c_str(), static_cast<mode_t>(test.settingsMode)), 0);
      ASSERT_EQ(::chown(settings.c_str(), owner, group), 0);
    }
    const Testing::ChildReport report = RunInChild([&] {
      ::umask(test.umask);
      const SettingsLock lock(settings, std::chrono::milliseconds(0));
      return ModeAndOwner(SettingsLock::LockPathFor(settings));
    });
    const bool matched = test.settingsMode >= 0;
    const std::string expected = std::to_string(test.lockMode) + " " +
                                 std::to_string(matched ? owner : ::geteuid()) + ":" +
                                 std::to_string(matched ? group : ::getegid());
    EXPECT_EQ(report.text, expected);
  }
}

// A lock file that is there already keeps its bits and owner.
TEST(SettingsLockFile, AnExistingLockFileIsLeftAsItIs) {
  ScratchDirectory directory("zeltra-settings-file-");
  const std::string settings = directory.File("policy.settings");
  const std::string lockPath = SettingsLock::LockPathFor(settings);
  Testing::WriteFileBytes(settings, "x");
  ASSERT_EQ(::chmod(settings.c_str(), 0600), 0);
  Testing::WriteFileBytes(lockPath, "");
  ASSERT_EQ(::chmod(lockPath.c_str(), 0644), 0);
  const std::string before = ModeAndOwner(lockPath);
  { const SettingsLock lock(settings, std::chrono::milliseconds(0)); }
  EXPECT_EQ(ModeAndOwner(lockPath), before);
}

// Settings whose name of `length` bytes makes the file `extra` bytes larger
// than the smallest one with that name.
Settings WithOneName(std::size_t length) {
  Settings settings;
  settings.m_orders["h264"] = {std::string(length, 'n')};
  return settings;
}

void Save(const Settings& settings, const std::string& path) {
  EditSettingsFile(path, std::chrono::milliseconds(0), [&](Settings& saved) { saved = settings; });
}

std::size_t SavedSize(const Settings& settings, const std::string& path) {
  Save(settings, path);
  struct stat status {};
  ::stat(path.c_str(), &status);
  return static_cast<std::size_t>(status.st_size);
}

// Saving stops at the limit that reading keeps: a file of exactly the limit
// is saved and read back, one byte more is refused with the old file kept.
TEST(SettingsFileLimit, SavingStopsWhereReadingDoes) {
  ScratchDirectory directory("zeltra-settings-file-");
  const std::string path = directory.File("policy.settings");
  const std::size_t limit = kSettingsFile.m_limit;
  // Names of this order of length take a three-byte length in the file, so
  // the file's size grows by one byte per byte of the name.
  const std::size_t probe = limit / 2;
  const std::size_t atLimit = probe + (limit - SavedSize(WithOneName(probe), path));

  ASSERT_EQ(SavedSize(WithOneName(atLimit), path), limit);
  EXPECT_EQ(ReadExistingSettingsFile(path), WithOneName(atLimit));

  try {
    Save(WithOneName(atLimit + 1), path);
    ADD_FAILURE() << "settings one byte over the limit were saved";
  } catch (const Failure& failure) {
    EXPECT_NE(
        std::string(failure.what())
            .find("not saved: the settings would take " + std::to_string(limit + 1) + " bytes"),
        std::string::npos)
        << failure.what();
  }
  EXPECT_EQ(ReadExistingSettingsFile(path), WithOneName(atLimit));

  Testing::WriteFileBytes(path, Testing::FileBytes(path) + "x");
  EXPECT_THROW(ReadExistingSettingsFile(path), Failure);
}

}  // namespace
}  // namespace Tools
}  // namespace Zeltra

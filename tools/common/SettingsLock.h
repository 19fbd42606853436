// SettingsLock: the exclusive lock that editors of one settings file take,
// so that two edits at once never lose one of them.
//
//   {
//     SettingsLock lock("policy.settings", std::chrono::seconds(10));
//     ...read, change and save the settings file...
//   }  // released here
//
// EditSettingsFile (SettingsFile.h) takes it for every edit.
//
// The lock is an advisory flock(2) lock on the lock file beside the settings
// file (the file that its path leads to through symbolic links, as the save
// replaces it: Core::FollowLinks), its name with ".lock" appended (of a name too long for that, as
// much of its front as leaves room for ".lock" within the longest name that the directory takes:
// two such settings files share a lock, which only makes one editor wait for the other), created
// when missing and never removed (removing it would let a waiting editor and a new one lock two
// different files). A lock file that an editor creates gets the owner, group
// and permission bits of the settings file, where the editor may give them.
// Editors of a link and of the file it leads to thus exclude each other.
// The lock file itself is opened without blocking and not through a
// symbolic link; anything
// but a regular file at its path is refused. The kernel releases the lock
// when its holder exits in any way, killed included, so a lock is never
// left behind. Readers need no lock: a settings file is replaced by a
// rename, so it is always whole.
#ifndef ZELTRA_TOOLS_COMMON_SETTINGSLOCK_H
#define ZELTRA_TOOLS_COMMON_SETTINGSLOCK_H

#include <chrono>
#include <string>

namespace Zeltra {
namespace Tools {

class SettingsLock {
 public:
  // The lock file's path for the settings file at `settingsPath`.
  static std::string LockPathFor(const std::string& settingsPath);

  // Takes the lock for the settings file at `settingsPath`, waiting while
  // another process holds it, at most `wait`; with a `wait` of zero it tries
  // once. Throws Failure, before anything is created, for an empty path,
  // the path of a directory or links that do not end, and Failure naming
  // the lock file when it cannot be created, opened or locked, or when
  // `wait` runs out.
  SettingsLock(const std::string& settingsPath, std::chrono::milliseconds wait);
  ~SettingsLock();

  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

  // The settings file that the lock is for: `settingsPath` after its links,
  // the path to read and save under the lock.
  const std::string& SettingsPath() const { return m_settingsPath; }

 private:
  std::string m_settingsPath;
  int m_fd;
};

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_SETTINGSLOCK_H

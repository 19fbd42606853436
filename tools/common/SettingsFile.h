// Reading and changing settings files, always through the policy library:
// a file is read with Deserialize into a fresh policy and written with
// Serialize from a fresh policy, so the tool never writes what the library
// would not.
//
//   std::optional<Settings> settings = ReadSettingsFile("policy.settings");
//   EditSettingsFile("policy.settings", std::chrono::seconds(10), [&](Settings& changed) {
//     changed.m_disabled["h264"].insert("decoder.cuda.h264");
//   });
//
// A file is changed only by EditSettingsFile, under the file's lock, so that
// two editors at once never lose one of their edits.
//
// Every function throws Failure with one line that names the file and the
// fault: it cannot be opened or read, it is not a regular file, it holds
// more than kSettingsFile's limit, it is not a property stream (with the
// byte offset of the fault), the tree in it is not a settings tree, or it
// cannot be saved. A file that is not a settings tree is never written over,
// and no settings larger than the limit are saved, so that every file
// written can be read back.
//
// Reading costs time in proportion to the entries times their logarithm,
// in whatever order they stand in the file, and memory in proportion to the
// file's size.
#ifndef ZELTRA_TOOLS_COMMON_SETTINGSFILE_H
#define ZELTRA_TOOLS_COMMON_SETTINGSFILE_H

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <proc/PolicyDefault.h>

#include "Settings.h"

namespace Zeltra {
namespace Tools {

// The settings saved in `path`, or nullopt when there is no file at `path`.
std::optional<Settings> ReadSettingsFile(const std::string& path);

// The settings saved in `path`; a missing file is a Failure as well.
Settings ReadExistingSettingsFile(const std::string& path);

// Merges the settings saved in `path` into `policy` as its Deserialize
// would, read with Deserialize and applied in ascending order (see
// ApplySettings); a missing file is a Failure. `policy` is unchanged when
// this throws.
void ApplySettingsFile(Proc::PolicyDefault& policy, const std::string& path);

// Changes the settings in `path` as one edit: takes the file's SettingsLock,
// waiting at most `wait` for another editor, reads the settings (a missing
// file counts as empty), lets `edit` change them, drops the codec ids left
// without disabled names, replaces the file with one holding the result,
// atomically and durably, and releases the lock. Throws Failure as taking
// the lock, reading and saving do, and passes on what `edit` throws; when
// this throws, the file at `path` is exactly as it was.
void EditSettingsFile(const std::string& path, std::chrono::milliseconds wait,
                      const std::function<void(Settings&)>& edit);

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_SETTINGSFILE_H

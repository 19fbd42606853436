// How much of each kind of input the programs read, and which files count.
//
//   std::optional<std::string> bytes = ReadFileBytes(path, kSettingsFile);
//
// A settings file of a host holds a few kilobytes; the limit is hundreds of
// times that, yet small enough that reading a file at the limit, in any
// order of its entries, costs well under a second and a few tens of
// megabytes. A JSON document may take up to six bytes for one byte of a
// settings file (a control character is written as \u00XX), so its limit
// leaves room for the export of any settings file within the limit.
#ifndef ZELTRA_TOOLS_COMMON_INPUTLIMITS_H
#define ZELTRA_TOOLS_COMMON_INPUTLIMITS_H

#include <cstddef>
#include <string>

namespace Zeltra {
namespace Tools {

struct InputKind {
  const char* m_name;      // "a settings file"
  std::size_t m_limit;     // the most bytes it may hold
  bool m_regularFileOnly;  // false: pipes and devices are read too
};

// Settings files are replaced by a rename, so they are always regular files;
// anything else at their path (a FIFO, a device, a directory) is refused
// before a byte is read.
inline constexpr InputKind kSettingsFile{"a settings file", std::size_t{1} << 20, true};

// JSON documents come from files, pipes or standard input.
inline constexpr InputKind kJsonDocument{"a JSON document", std::size_t{8} << 20, false};

// "1 MiB", "8 MiB": a limit as the messages and the manual give it.
std::string LimitText(std::size_t bytes);

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_INPUTLIMITS_H

// Reads a whole file into memory, telling a missing file from one that
// cannot be read.
//
//   std::optional<std::string> bytes = ReadFileBytes("policy.settings");
//   if (!bytes) { /* there is no such file */ }
#ifndef ZELTRA_TOOLS_POLICY_FILEBYTES_H
#define ZELTRA_TOOLS_POLICY_FILEBYTES_H

#include <optional>
#include <string>

namespace Zeltra {
namespace PolicyTool {

// The bytes of the file at `path`, or nullopt when nothing is there. Throws
// Failure naming the path and the system's reason when it cannot be opened
// or read (a directory, say).
std::optional<std::string> ReadFileBytes(const std::string& path);

}  // namespace PolicyTool
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_POLICY_FILEBYTES_H

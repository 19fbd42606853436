// Reads a whole file or stream into memory, up to the limit of its kind of
// input, telling a missing file from one that cannot be read.
//
//   std::optional<std::string> bytes = ReadFileBytes("policy.settings", kSettingsFile);
//   if (!bytes) { /* there is no such file */ }
//
// Opening never blocks (a FIFO without a writer, a device that waits for a
// carrier), and reading stops one byte past the limit, so that no file, not
// /dev/zero either, costs more than the limit. A FIFO's writer is waited
// for as long as the caller allows, and none coming is a failure of its
// own, never an empty file.
#ifndef ZELTRA_TOOLS_COMMON_FILEBYTES_H
#define ZELTRA_TOOLS_COMMON_FILEBYTES_H

#include <chrono>
#include <istream>
#include <optional>
#include <string>

#include "InputLimits.h"

namespace Zeltra {
namespace Tools {

// The bytes of the file at `path`, or nullopt when nothing is there. Throws
// Failure naming the path and the fault when it cannot be opened or read,
// when it is a directory, when `kind` takes regular files only and it is
// another kind of file (saying which), or when it holds more than `kind`'s
// limit. A FIFO whose writer has not opened it within `writerWait` fails
// with "PATH: no writer opened the FIFO within N seconds".
std::optional<std::string> ReadFileBytes(
    const std::string& path, const InputKind& kind,
    std::chrono::milliseconds writerWait = std::chrono::milliseconds::zero());

// The bytes left in `in`, called `name` in messages ("standard input"), up
// to `kind`'s limit. Throws Failure when `in` cannot be read or holds more.
std::string ReadStreamBytes(std::istream& in, const std::string& name, const InputKind& kind);

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_FILEBYTES_H

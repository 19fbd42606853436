// What the tests of saving look at in their scratch directories
// (Core::ScratchDirectory): the names a directory holds, the bytes of a
// file, the open descriptors of the process, and which kind of temporary a
// save in a child process is to use.
#ifndef ZELTRA_TESTS_DURABLE_SAVE_SAVEDIRECTORY_H
#define ZELTRA_TESTS_DURABLE_SAVE_SAVEDIRECTORY_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace Zeltra {
namespace Testing {

// The names in `directory`, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& directory);
// The whole contents of the file at `path`; throws when it cannot be read.
std::string FileBytes(const std::string& path);
// Replaces the file at `path` with `bytes`, plainly (for setting up).
void WriteFileBytes(const std::string& path, const std::string& bytes);
// How many descriptors this process has open.
std::size_t OpenDescriptorCount();

// The temporary that AtomicFileOutput uses: an unnamed file, or a named one
// as where the file system has no unnamed files.
enum class TemporaryKind { kUnnamed, kNamed };
const char* Describe(TemporaryKind kind);

// Whether the file system of `directory` supports unnamed files.
bool UnnamedFilesSupported(const std::filesystem::path& directory);

// Whether saves of this process can be made to use `kind`: unnamed files
// need the file system's support, named ones a seccomp filter that refuses
// unnamed files. Sets `why` when not.
bool CanUse(TemporaryKind kind, const std::filesystem::path& directory, std::string* why);

// In a child process: makes the saves from now on use `kind` (for kNamed,
// installs the filter). False, with `why`, when it cannot.
bool UseTemporaryKind(TemporaryKind kind, std::string* why);

// Whether `name` has the form of a named temporary for the file `target`.
bool IsTemporaryFor(const std::string& name, const std::string& target);

}  // namespace Testing
}  // namespace Zeltra

#endif  // ZELTRA_TESTS_DURABLE_SAVE_SAVEDIRECTORY_H

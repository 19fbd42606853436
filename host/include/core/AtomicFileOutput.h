/// \class Zeltra::Core::AtomicFileOutput
/// AtomicFileOutput: an output stream that replaces a file as a whole and
/// durably, so that the file always holds either its old contents or all of
/// the new ones, also after a crash or a power cut.
///
/// ```
///   boost::intrusive_ptr<AtomicFileOutput> out(new AtomicFileOutput("policy.settings"));
///   policy->Serialize(out);
///   out->Commit();  // the new file is in place and on disk
/// ```
///
/// The bytes go to a new file in the target's directory, created exclusively
/// with the permissions a plain write would give: those of the file it
/// replaces, whose owner and group it keeps too where the saver may set them
/// (only the permission bits pass on, never setuid, setgid or sticky), or
/// 0666 less the umask for a new file. Commit() flushes it, forces it to disk,
/// closes it, renames it over the target and forces the directory to disk,
/// checking every step. An object released without a successful Commit()
/// leaves the target exactly as it was and leaves no temporary behind. Where
/// the file system supports unnamed files, the temporary has no name until
/// Commit(), so a process killed while writing leaves nothing behind either.
/// Elsewhere it is named ".<target>.<pid>-<counter>-<clock>.tmp", with as much
/// of the target's name as keeps the whole within the longest name that the
/// file system takes; a temporary of that form whose process no longer exists
/// (one killed before its rename) is removed by the next save to the same
/// path. While a temporary has a name, a program that installed
/// InstallRemovalOnSignal() removes it when SIGINT or SIGTERM ends it. Processes are told apart by
/// their ids, so writers of one directory are expected to share a process id
/// namespace.
///
/// Symbolic links are followed: a save through a link replaces the file that
/// the link leads to and leaves the link as it is, as a plain write through
/// it would (FollowLinks()); a dangling link gets its target created. A
/// FIFO, a device or a socket at the path (after the links) cannot be
/// replaced whole and is refused, the file left as it is, unless the object
/// is made with SpecialFiles::kWriteInto: then a FIFO or a character device
/// is written into as the bytes come, without a temporary, and Commit() only
/// flushes and closes it (a block device and a socket stay refused).
///
/// Every failure throws StreamError naming the path and the system's reason.
/// The object is for one thread at a time.
#ifndef ZELTRA_CORE_ATOMICFILEOUTPUT_H
#define ZELTRA_CORE_ATOMICFILEOUTPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <core/HostExport.h>
#include <core/IDataOutput.h>
#include <core/RefCounted.h>

namespace Zeltra {
namespace Core {

class Property;

/// The most symbolic links that FollowLinks() follows from one path, as many
/// as the kernel follows within one path.
constexpr int kMostSymbolicLinks = 40;

/// The path of the file that a save to `path` replaces: `path` itself, or,
/// while the last part of the path is a symbolic link, the path that the link
/// holds (a relative one taken from the link's directory). The file there
/// need not exist. Links within the directories are left to the kernel.
/// Throws StreamError when more than kMostSymbolicLinks links follow one
/// another (a loop among them included).
ZELTRA_HOST_API std::string FollowLinks(const std::string& path);

/// What AtomicFileOutput does with a FIFO or a character device at the path.
enum class SpecialFiles {
  kRefuse,     ///< refuses it, as a block device or a socket
  kWriteInto,  ///< writes into it in place; no atomic replacement
};

class ZELTRA_HOST_API AtomicFileOutput final : public RefCounted<IDataOutput> {
 public:
  /// Creates the temporary beside the file that `path` leads to (see
  /// FollowLinks()). Throws StreamError, having created nothing, when the
  /// path names no file or names a directory or a file that cannot be
  /// replaced (see SpecialFiles), when the links do not end, when the
  /// directory cannot be opened or the temporary cannot be created or given
  /// the target's mode; the target is not touched. With
  /// SpecialFiles::kWriteInto, a FIFO or a character device is opened for
  /// writing instead; a FIFO that no process has open for reading is
  /// refused rather than waited for.
  explicit AtomicFileOutput(const std::string& path,
                            SpecialFiles specialFiles = SpecialFiles::kRefuse);

  AtomicFileOutput(const AtomicFileOutput&) = delete;
  AtomicFileOutput& operator=(const AtomicFileOutput&) = delete;

  /// Appends to the new contents. Throws StreamError when the bytes cannot be
  /// written, or once Commit() has been called. After a failed write, Commit()
  /// fails too.
  void Write(const void* data, std::size_t size) override;

  /// Moves the write position, as fseeko does with SEEK_SET, SEEK_CUR or
  /// SEEK_END, and returns the new position; for writers such as muxers that
  /// go back to fill in sizes. Throws StreamError on failure.
  std::int64_t Seek(std::int64_t offset, int whence);

  /// Whether Seek() can move the write position: false for a FIFO written
  /// into.
  bool Seekable() const noexcept { return m_seekable; }

  /// Whether the bytes go straight into a FIFO or a character device, with
  /// no temporary: Commit() then replaces nothing, and bytes written before
  /// a failure have reached the file's reader.
  bool WritesInPlace() const noexcept { return m_inPlace; }

  /// Puts the new contents in place of the target, durably (in place: flushes
  /// and closes the file, the step that can fail). A failure before
  /// the rename throws StreamError, removes the temporary and leaves the
  /// target as it was; a failure to force the directory to disk afterwards
  /// throws StreamError saying that the new contents are in place. Whatever
  /// the outcome, the object accepts no more writes; a second call throws.
  void Commit();

  /// The path given, as messages name it.
  const std::string& Path() const { return m_path; }
  /// The path of the file that Commit() replaces, after the links.
  const std::string& Target() const { return m_target; }

 private:
  ~AtomicFileOutput() override;

  std::string m_path;
  std::string m_target;
  std::string m_directory;
  std::string m_targetName;
  std::string m_temporaryName;  // empty while the temporary has no name
  int m_directoryFd = -1;
  std::FILE* m_file = nullptr;
  int m_signalSlot = -1;  // of the named temporary, for RemovalOnSignal
  bool m_inPlace = false;
  bool m_seekable = true;
};

/// Writes `tree` to `path` with PropertySerializer, replacing the file (the
/// one a link leads to) atomically and durably as AtomicFileOutput does. Throws StreamError, or the
/// serializer's exceptions, with the previous file left as it was.
ZELTRA_HOST_API void SavePropertyTree(const Property& tree, const std::string& path);

}  // namespace Core
}  // namespace Zeltra

#endif  // ZELTRA_CORE_ATOMICFILEOUTPUT_H

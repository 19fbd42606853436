/// \file
/// Streams over files.
///
/// ```
///   boost::intrusive_ptr<FileDataOutput> out(new FileDataOutput("settings.bin"));
///   PropertySerializer::Serialize(tree, out, false);
///   out->Close();  // reports a failed flush; the destructor cannot
/// ```
///
/// Every failure throws StreamError naming the path and the system's reason.
/// FileDataOutput writes the file in place, so a failure or a crash leaves it
/// partly written; to replace a file that must stay whole, such as saved
/// settings, use AtomicFileOutput (core/AtomicFileOutput.h).
#ifndef ZELTRA_CORE_FILESTREAMS_H
#define ZELTRA_CORE_FILESTREAMS_H

#include <cstddef>
#include <cstdio>
#include <string>

#include <core/HostExport.h>
#include <core/IDataInput.h>
#include <core/IDataOutput.h>
#include <core/RefCounted.h>

namespace Zeltra {
namespace Core {

/// Reads a file opened for reading in binary mode.
class ZELTRA_HOST_API FileDataInput final : public RefCounted<IDataInput> {
 public:
  /// Throws StreamError when the file cannot be opened.
  explicit FileDataInput(const std::string& path);

  /// \copydoc IDataInput::Read
  std::size_t Read(void* buffer, std::size_t size) override;

 private:
  ~FileDataInput() override;

  std::string m_path;
  std::FILE* m_file;
};

/// Writes a file created (or truncated) in binary mode.
class ZELTRA_HOST_API FileDataOutput final : public RefCounted<IDataOutput> {
 public:
  /// Throws StreamError when the file cannot be created.
  explicit FileDataOutput(const std::string& path);

  /// Throws StreamError when the bytes cannot be written or after Close().
  void Write(const void* data, std::size_t size) override;

  /// Flushes and closes the file; throws StreamError when that fails, so that
  /// a caller learns whether every byte reached the file. Closing twice is a
  /// no-op. An object destroyed unclosed closes the file and drops any error.
  void Close();

 private:
  ~FileDataOutput() override;

  std::string m_path;
  std::FILE* m_file;
};

}  // namespace Core
}  // namespace Zeltra

#endif  // ZELTRA_CORE_FILESTREAMS_H

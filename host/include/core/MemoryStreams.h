/// \file
/// Streams over bytes held in memory.
///
/// ```
///   boost::intrusive_ptr<MemoryDataOutput> out(new MemoryDataOutput);
///   PropertySerializer::Serialize(tree, out, false);
///   boost::intrusive_ptr<IDataInput> in(new MemoryDataInput(out->Data()));
/// ```
///
/// Bytes are kept in a std::string, which may hold any byte value.
#ifndef ZELTRA_CORE_MEMORYSTREAMS_H
#define ZELTRA_CORE_MEMORYSTREAMS_H

#include <cstddef>
#include <string>

#include <core/HostExport.h>
#include <core/IDataInput.h>
#include <core/IDataOutput.h>
#include <core/RefCounted.h>

namespace Zeltra {
namespace Core {

/// Reads a copy of the bytes it was given. Read() never throws.
class ZELTRA_HOST_API MemoryDataInput final : public RefCounted<IDataInput> {
 public:
  /// Reads `bytes`, from the first.
  explicit MemoryDataInput(std::string bytes) noexcept;

  /// \copydoc IDataInput::Read
  std::size_t Read(void* buffer, std::size_t size) override;

  /// Bytes not read yet.
  std::size_t Remaining() const noexcept { return m_bytes.size() - m_position; }

 private:
  ~MemoryDataInput() override;

  std::string m_bytes;
  std::size_t m_position = 0;
};

/// Collects what is written. Write() throws only std::bad_alloc, and then the
/// bytes written before stay as they were.
class ZELTRA_HOST_API MemoryDataOutput final : public RefCounted<IDataOutput> {
 public:
  MemoryDataOutput() noexcept;

  /// \copydoc IDataOutput::Write
  void Write(const void* data, std::size_t size) override;

  /// The bytes written so far.
  const std::string& Data() const noexcept { return m_bytes; }

 private:
  ~MemoryDataOutput() override;

  std::string m_bytes;
};

}  // namespace Core
}  // namespace Zeltra

#endif  // ZELTRA_CORE_MEMORYSTREAMS_H

/// \class Zeltra::Core::IDataInput
/// IDataInput: a reference-counted source of bytes, read front to back.
///
/// ```
///   boost::intrusive_ptr<Zeltra::Core::IDataInput> in(
///       new Zeltra::Core::MemoryDataInput(bytes));
///   char buffer[16];
///   std::size_t got = in->Read(buffer, sizeof buffer);  // fewer at the end
/// ```
#ifndef ZELTRA_CORE_IDATAINPUT_H
#define ZELTRA_CORE_IDATAINPUT_H

#include <cstddef>

#include <core/HostExport.h>
#include <core/IRefCountable.h>

namespace Zeltra {
namespace Core {

class ZELTRA_HOST_API IDataInput : public virtual IRefCountable {
 public:
  ~IDataInput() override;

  /// Copies up to `size` bytes into `buffer` and returns how many it copied.
  /// A result below `size` means the source is exhausted; later calls return 0.
  /// Throws StreamError when the source cannot be read.
  virtual std::size_t Read(void* buffer, std::size_t size) = 0;
};

}  // namespace Core
}  // namespace Zeltra

#endif  // ZELTRA_CORE_IDATAINPUT_H

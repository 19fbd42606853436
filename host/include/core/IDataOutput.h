/// \class Zeltra::Core::IDataOutput
/// IDataOutput: a reference-counted sink of bytes, written front to back.
///
/// ```
///   boost::intrusive_ptr<Zeltra::Core::IDataOutput> out(
///       new Zeltra::Core::MemoryDataOutput);
///   out->Write("abc", 3);
/// ```
#ifndef ZELTRA_CORE_IDATAOUTPUT_H
#define ZELTRA_CORE_IDATAOUTPUT_H

#include <cstddef>

#include <core/HostExport.h>
#include <core/IRefCountable.h>

namespace Zeltra {
namespace Core {

class ZELTRA_HOST_API IDataOutput : public virtual IRefCountable {
 public:
  ~IDataOutput() override;

  /// Appends `size` bytes from `data`, all of them or none that the caller can
  /// rely on: on failure it throws StreamError (or std::bad_alloc).
  virtual void Write(const void* data, std::size_t size) = 0;
};

}  // namespace Core
}  // namespace Zeltra

#endif  // ZELTRA_CORE_IDATAOUTPUT_H

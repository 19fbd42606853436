/// \class Zeltra::IRefCountable
/// The reference-counting interface shared by the host's objects and by the
/// policy library's objects.
///
/// Objects that derive from IRefCountable (always as a `public virtual` base)
/// are owned by `boost::intrusive_ptr`. The pointer finds the two hooks below by
/// argument-dependent lookup, because IRefCountable lives in namespace Zeltra
/// and every counted class has it as a base:
///
/// ```
///   boost::intrusive_ptr<Zeltra::Core::IDataOutput> out(
///       new Zeltra::Core::MemoryDataOutput);  // count 1
///   auto copy = out;                           // count 2
///   // ... the object deletes itself when the last pointer goes.
/// ```
///
/// The object decides in Release() how it is destroyed; nothing else deletes it.
#ifndef ZELTRA_CORE_IREFCOUNTABLE_H
#define ZELTRA_CORE_IREFCOUNTABLE_H

#include <cstdint>

#include <core/HostExport.h>

namespace Zeltra {

class ZELTRA_HOST_API IRefCountable {
 public:
  virtual ~IRefCountable();

  /// Takes one reference and returns the count after it.
  virtual std::int32_t AddRef() const = 0;
  /// Returns the current count. Under concurrent use it may be stale at once.
  virtual std::int32_t GetRefCount() const = 0;
  /// Drops one reference and returns the count left. At zero the object has
  /// deleted itself and the caller must not touch it again.
  virtual std::int32_t Release() const = 0;
};

/// The hooks of boost::intrusive_ptr. `object` is never null.
///@{
inline void intrusive_ptr_add_ref(const IRefCountable* object) { object->AddRef(); }
inline void intrusive_ptr_release(const IRefCountable* object) { object->Release(); }
///@}

}  // namespace Zeltra

#endif  // ZELTRA_CORE_IREFCOUNTABLE_H

/// \class Zeltra::RefCounted
/// RefCounted<Interface> implements the counting operations of a
/// reference-counted interface, so that a concrete host class writes none:
///
/// ```
///   class MemoryDataInput final : public RefCounted<IDataInput> { ... };
/// ```
///
/// The object deletes itself through its virtual destructor when the last
/// reference is dropped.
#ifndef ZELTRA_CORE_REFCOUNTED_H
#define ZELTRA_CORE_REFCOUNTED_H

#include <cstdint>

#include <core/IRefCountable.h>
#include <core/RefCountImpl.h>

namespace Zeltra {

template <class Interface>
class RefCounted : public Interface {
 public:
  /// \copydoc Zeltra::IRefCountable::AddRef
  std::int32_t AddRef() const override { return m_refCount.AddRefImpl(); }
  /// \copydoc Zeltra::IRefCountable::GetRefCount
  std::int32_t GetRefCount() const override { return m_refCount.GetRefCountImpl(); }
  /// \copydoc Zeltra::IRefCountable::Release
  std::int32_t Release() const override {
    const std::int32_t left = m_refCount.ReleaseImpl();
    if (left == 0) {
      delete this;
    }
    return left;
  }

 protected:
  RefCounted() = default;

 private:
  RefCountImpl m_refCount;
};

}  // namespace Zeltra

#endif  // ZELTRA_CORE_REFCOUNTED_H

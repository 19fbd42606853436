/// \class Zeltra::RefCountImpl
/// A thread-safe reference count, the one member a counted object needs.
///
/// RefCountImpl holds the count only; the object that embeds it implements the
/// IRefCountable operations by forwarding to it and deletes itself when
/// ReleaseImpl() returns zero:
///
/// ```
///   std::int32_t Release() const override {
///     const std::int32_t left = m_refCount.ReleaseImpl();
///     if (left == 0) delete this;
///     return left;
///   }
/// ```
///
/// References may be taken and dropped on any number of threads at once. The
/// drop that reaches zero synchronises with every earlier drop, so the thread
/// that deletes the object sees all the writes made through other references.
#ifndef ZELTRA_CORE_REFCOUNTIMPL_H
#define ZELTRA_CORE_REFCOUNTIMPL_H

#include <atomic>
#include <cstdint>

namespace Zeltra {

class RefCountImpl {
 public:
  /// A new count holds no reference.
  RefCountImpl() noexcept = default;

  /// A copy of an object is a new object: it starts without references, and
  /// assigning one object to another leaves both counts alone.
  ///@{
  RefCountImpl(const RefCountImpl& /*other*/) noexcept {}
  RefCountImpl& operator=(const RefCountImpl& /*other*/) noexcept { return *this; }
  ///@}

  ~RefCountImpl() = default;

  /// Takes one reference; returns the count after it.
  std::int32_t AddRefImpl() const noexcept {
    return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
  }

  /// Returns the current count.
  std::int32_t GetRefCountImpl() const noexcept { return m_count.load(std::memory_order_acquire); }

  /// Drops one reference; returns the count left.
  std::int32_t ReleaseImpl() const noexcept {
    return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  }

 private:
  mutable std::atomic<std::int32_t> m_count{0};
};

}  // namespace Zeltra

#endif  // ZELTRA_CORE_REFCOUNTIMPL_H

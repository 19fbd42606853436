#include <proc/PolicyDefault.h>

namespace Zeltra {
namespace Proc {

PolicyDefault::PolicyDefault() noexcept = default;

// Members go in reverse order of declaration: the five tables, then the count.
PolicyDefault::~PolicyDefault() = default;

std::int32_t PolicyDefault::AddRef() const { return m_refCount.AddRefImpl(); }

std::int32_t PolicyDefault::GetRefCount() const { return m_refCount.GetRefCountImpl(); }

std::int32_t PolicyDefault::Release() const {
  const std::int32_t left = m_refCount.ReleaseImpl();
  if (left == 0) {
    delete this;
  }
  return left;
}

}  // namespace Proc
}  // namespace Zeltra

// Out-of-line destructors give each policy interface one home for its vtable
// and type information, so that both are shared across library boundaries.
#include <proc/IPolicy.h>
#include <proc/IPolicyEx.h>
#include <proc/ISerializable.h>

namespace Zeltra {

ISerializable::~ISerializable() = default;

namespace Proc {

IPolicy::~IPolicy() = default;
IPolicyEx::~IPolicyEx() = default;

}  // namespace Proc
}  // namespace Zeltra

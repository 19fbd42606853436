#include "ImplementationComparator.h"

#include <algorithm>
#include <cstddef>

namespace Zeltra {
namespace Proc {
namespace {

// Index of the first element equal to `name`, or the size for none.
std::size_t PositionIn(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

}  // namespace

bool ImplementationComparator::operator()(const std::string& a, const std::string& b) const {
  const std::size_t inOrderA = PositionIn(m_order, a);
  const std::size_t inOrderB = PositionIn(m_order, b);
  if (inOrderA < m_order.size() || inOrderB < m_order.size()) {
    // An unlisted name has the position size(), behind every listed one.
    return inOrderA < inOrderB;
  }
  return PositionIn(m_originalList, a) < PositionIn(m_originalList, b);
}

}  // namespace Proc
}  // namespace Zeltra

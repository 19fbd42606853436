#include <algorithm>
#include <functional>

#include <proc/PolicyDefault.h>

#include "ImplementationComparator.h"

namespace Zeltra {
namespace Proc {

void PolicyDefault::SortImplementationList(const std::string& codecId,
                                           std::vector<std::string>& list) const {
  const std::vector<std::string> order = GetImplementationListOrder(codecId);
  const ImplementationComparator comparator(list, order);
  // std::sort passes its comparator by value down every recursion level; a
  // reference wrapper keeps that to one copy of the original list.
  std::sort(list.begin(), list.end(), std::cref(comparator));
}

}  // namespace Proc
}  // namespace Zeltra

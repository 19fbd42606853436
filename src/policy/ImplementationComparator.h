// ImplementationComparator: the ordering rule of SortImplementationList.
//
// A name listed in the order goes before every name that is not, and listed
// names follow the order's sequence. Unlisted names keep the sequence of the
// list as it stood when the comparator was built. As a sort key: a listed
// name has (0, its position in the order), any other name (1, its position in
// the original list); a position is the index of the first equal element.
// Two elements are equivalent only when they are equal strings, so the
// result does not depend on which correct sort runs.
//
// Positions are found by linear search on every call and never cached: the
// lists hold a handful of names.
#ifndef ZELTRA_SRC_POLICY_IMPLEMENTATIONCOMPARATOR_H
#define ZELTRA_SRC_POLICY_IMPLEMENTATIONCOMPARATOR_H

#include <string>
#include <utility>
#include <vector>

namespace Zeltra {
namespace Proc {

class ImplementationComparator {
 public:
  // Keeps `list` as it stood before any sorting; refers to `order`, which
  // must outlive the comparator.
  ImplementationComparator(std::vector<std::string> list, const std::vector<std::string>& order)
      : m_originalList(std::move(list)), m_order(order) {}

  // Whether `a` goes before `b`.
  bool operator()(const std::string& a, const std::string& b) const;

 private:
  std::vector<std::string> m_originalList;
  const std::vector<std::string>& m_order;
};

// Sorts `list` into the order that std::sort with ImplementationComparator
// gives it for `order`, the only order that the rule allows, finding each
// name's key once: O(n log n) comparisons of names where the comparator's
// searches make the sort quadratic. Throws std::bad_alloc, with `list` as it
// was.
void SortByComparatorKeys(std::vector<std::string>& list, const std::vector<std::string>& order);

}  // namespace Proc
}  // namespace Zeltra

#endif  // ZELTRA_SRC_POLICY_IMPLEMENTATIONCOMPARATOR_H

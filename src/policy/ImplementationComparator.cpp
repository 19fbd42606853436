#include "ImplementationComparator.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "NameNumbers.h"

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

void SortByComparatorKeys(std::vector<std::string>& list, const std::vector<std::string>& order) {
  constexpr auto kNone = static_cast<std::size_t>(-1);
  const NameNumbers numbers(order, list);
  // The index of the first equal element in each list, by name number.
  std::vector<std::size_t> firstInOrder(numbers.Size(), kNone);
  std::vector<std::size_t> firstInList(numbers.Size(), kNone);
  for (std::size_t i = order.size(); i-- > 0;) {
    firstInOrder[numbers.Of(order[i])] = i;
  }
  const std::vector<std::size_t> listNumbers = numbers.Of(list);
  for (std::size_t i = list.size(); i-- > 0;) {
    firstInList[listNumbers[i]] = i;
  }
  // The comparator's key of each element, (0, place in the order) or
  // (1, place in the list), and the element's index.
  struct Keyed {
    bool m_unlisted;
    std::size_t m_place;
    std::size_t m_index;
    bool operator<(const Keyed& other) const noexcept {
      return m_unlisted != other.m_unlisted ? other.m_unlisted
             : m_place != other.m_place     ? m_place < other.m_place
                                            : m_index < other.m_index;
    }
  };
  std::vector<Keyed> keyed;
  keyed.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::size_t inOrder = firstInOrder[listNumbers[i]];
    keyed.push_back(inOrder != kNone ? Keyed{false, inOrder, i}
                                     : Keyed{true, firstInList[listNumbers[i]], i});
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> sorted;
  sorted.reserve(list.size());
  for (const Keyed& element : keyed) {
    sorted.push_back(std::move(list[element.m_index]));
  }
  list.swap(sorted);
}

}  // namespace Proc
}  // namespace Zeltra

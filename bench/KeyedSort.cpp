#include "KeyedSort.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Floors.h"

namespace Zeltra {
namespace Bench {

void KeyedSortImplementationList(const PolicyTables& tables, const std::string& codecId,
                                 Proc::ImplementationList& list) {
  const Proc::ImplementationList order = FloorGetImplementationListOrder(tables, codecId);
  // Every name's key: its first position in the order, or for a name the
  // order lacks, the order's size plus its first position in the list.
  // emplace keeps the first position of a repeated name.
  std::unordered_map<std::string_view, std::size_t> keys;
  keys.reserve(order.size() + list.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    keys.emplace(order[i], i);
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    keys.emplace(list[i], order.size() + i);
  }
  std::vector<std::pair<std::size_t, std::size_t>> keyed;  // key, index in the list
  keyed.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    keyed.emplace_back(keys.find(list[i])->second, i);
  }
  std::sort(keyed.begin(), keyed.end());

  Proc::ImplementationList sorted;
  sorted.reserve(list.size());
  for (const auto& [key, index] : keyed) {
    sorted.push_back(std::move(list[index]));
  }
  list.swap(sorted);
}

}  // namespace Bench
}  // namespace Zeltra

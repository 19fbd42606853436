// Adding entries to a policy's flat tables and names to its sets so that
// running out of memory loses nothing.
//
// A flat container that inserts a copy moves its other elements first (one
// place up, or into new storage) and copies the new element into its slot
// afterwards. If that copy runs out of memory, the elements already moved
// stay behind as empty, moved-from strings: a set gains an empty name, or
// the names in front of the insertion point become empty. So the new element
// is made whole first and then moved in. Moving strings, lists and sets
// cannot fail; growing the storage can, but that comes before anything moves.
#ifndef ZELTRA_SRC_POLICY_TABLEINSERTION_H
#define ZELTRA_SRC_POLICY_TABLEINSERTION_H

#include <string>
#include <utility>

#include <proc/PolicyTypes.h>

namespace Zeltra {
namespace Proc {

// Makes `value` the entry of `codecId`, replacing the entry's value or
// adding the entry. On failure the table is as it was.
template <class Table>
void AssignEntry(Table& table, const std::string& codecId, typename Table::mapped_type value) {
  const auto position = table.lower_bound(codecId);
  if (position != table.end() && position->first == codecId) {
    position->second = std::move(value);
    return;
  }
  typename Table::value_type entry(codecId, std::move(value));
  table.insert(position, std::move(entry));
}

// The entry of `codecId`, added empty when missing. On failure the table is
// as it was.
template <class Table>
typename Table::mapped_type& FindOrAddEntry(Table& table, const std::string& codecId) {
  auto position = table.lower_bound(codecId);
  if (position == table.end() || position->first != codecId) {
    typename Table::value_type entry(codecId, typename Table::mapped_type());
    position = table.insert(position, std::move(entry));
  }
  return position->second;
}

// Adds `name` to `names` unless it is there. On failure the set is as it was.
inline void AddName(ImplementationSet& names, const std::string& name) {
  if (names.count(name) == 0) {
    std::string copy(name);
    names.insert(std::move(copy));
  }
}

}  // namespace Proc
}  // namespace Zeltra

#endif  // ZELTRA_SRC_POLICY_TABLEINSERTION_H

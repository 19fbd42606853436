// Lookups shared by the policy's operations: finding a codec id's entry
// without creating it, and membership in a codec id's set.
#ifndef ZELTRA_SRC_POLICY_TABLELOOKUP_H
#define ZELTRA_SRC_POLICY_TABLELOOKUP_H

#include <string>

#include <proc/PolicyTypes.h>

namespace Zeltra {
namespace Proc {

// The mapped value of `codecId` in `table`, or null. Creates nothing.
template <class Table>
const typename Table::mapped_type* FindEntry(const Table& table,
                                             const std::string& codecId) noexcept {
  const auto found = table.find(codecId);
  return found == table.end() ? nullptr : &found->second;
}

template <class Table>
typename Table::mapped_type* FindEntry(Table& table, const std::string& codecId) noexcept {
  const auto found = table.find(codecId);
  return found == table.end() ? nullptr : &found->second;
}

// Whether the set of `codecId` in `table` holds `name`.
inline bool IsMember(const SetTable& table, const std::string& codecId,
                     const std::string& name) noexcept {
  const ImplementationSet* names = FindEntry(table, codecId);
  return names != nullptr && names->count(name) != 0;
}

}  // namespace Proc
}  // namespace Zeltra

#endif  // ZELTRA_SRC_POLICY_TABLELOOKUP_H

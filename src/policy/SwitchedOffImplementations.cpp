// Queries over disabled, restricted and exclusive implementations. They read
// the three tables directly and call no other virtual operation.
#include <algorithm>

#include <proc/PolicyDefault.h>

#include "TableLookup.h"

namespace Zeltra {
namespace Proc {
namespace {

// Removes every element of `list` that is in the set of `codecId`, keeping
// the survivors' order and the vector's storage.
void RemoveMembers(const SetTable& table, const std::string& codecId,
                   std::vector<std::string>& list) noexcept {
  const ImplementationSet* names = FindEntry(table, codecId);
  if (names == nullptr || names->empty()) {
    return;
  }
  list.erase(std::remove_if(list.begin(), list.end(),
                            [names](const std::string& name) { return names->count(name) != 0; }),
             list.end());
}

}  // namespace

bool PolicyDefault::IsImplementationDisabled(const std::string& codecId,
                                             const std::string& name) const {
  return IsMember(m_disabled, codecId, name) || IsMember(m_restricted, codecId, name);
}

bool PolicyDefault::IsImplementationRestricted(const std::string& codecId,
                                               const std::string& name) const {
  return IsMember(m_restricted, codecId, name);
}

ImplementationSet PolicyDefault::GetDisabledImplementations(const std::string& codecId) const {
  ImplementationSet names;
  if (const ImplementationSet* disabled = FindEntry(m_disabled, codecId)) {
    names = *disabled;
  }
  if (const ImplementationSet* restricted = FindEntry(m_restricted, codecId)) {
    names.insert(restricted->begin(), restricted->end());
  }
  return names;
}

void PolicyDefault::FilterDisabledImplementations(const std::string& codecId,
                                                  std::vector<std::string>& list) const {
  RemoveMembers(m_disabled, codecId, list);
  RemoveMembers(m_restricted, codecId, list);
  if (const std::string* exclusive = FindEntry(m_exclusive, codecId)) {
    const auto found = std::find(list.begin(), list.end(), *exclusive);
    if (found != list.end()) {
      // The exclusive name alone remains, moved to the front of the same
      // storage: no copy, no allocation.
      std::iter_swap(list.begin(), found);
      list.erase(list.begin() + 1, list.end());
    }
  }
}

}  // namespace Proc
}  // namespace Zeltra

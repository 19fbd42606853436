// The setters and getters that write and read a policy's tables one codec id
// at a time.
#include <utility>

#include <proc/PolicyDefault.h>

#include "TableInsertion.h"
#include "TableLookup.h"

namespace Zeltra {
namespace Proc {
namespace {

// Flag true: looks up or creates the entry of `codecId` and inserts `name`.
// Flag false: removes `name` from an existing entry, which stays even when
// emptied; a missing entry is not created.
void SetMembership(SetTable& table, const std::string& codecId, const std::string& name,
                   bool member) {
  if (member) {
    AddName(FindOrAddEntry(table, codecId), name);
  } else if (ImplementationSet* names = FindEntry(table, codecId)) {
    names->erase(name);
  }
}

}  // namespace

void PolicyDefault::SetImplementationDisabled(const std::string& codecId, const std::string& name,
                                              bool disabled) {
  SetMembership(m_disabled, codecId, name, disabled);
}

void PolicyDefault::SetImplementationRestricted(const std::string& codecId, const std::string& name,
                                                bool restricted) {
  SetMembership(m_restricted, codecId, name, restricted);
}

void PolicyDefault::SetExclusiveImplementation(const std::string& codecId, const std::string& name,
                                               bool exclusive) {
  if (exclusive) {
    AssignEntry(m_exclusive, codecId, name);
  } else {
    m_exclusive.erase(codecId);
  }
}

void PolicyDefault::SetImplementationListOrder(const std::string& codecId,
                                               const std::vector<std::string>& order) {
  AssignEntry(m_customOrders, codecId, order);
}

void PolicyDefault::SetDefaultImplementationListOrder(OrderTable& defaults) {
  m_defaultOrders.swap(defaults);
}

std::vector<std::string> PolicyDefault::GetCustomImplementationListOrder(
    const std::string& codecId) const {
  const ImplementationList* order = FindEntry(m_customOrders, codecId);
  return order != nullptr ? *order : ImplementationList();
}

std::vector<std::string> PolicyDefault::GetImplementationListOrder(
    const std::string& codecId) const {
  const ImplementationList* order = FindEntry(m_customOrders, codecId);
  if (order == nullptr) {
    order = FindEntry(m_defaultOrders, codecId);
  }
  return order != nullptr ? *order : ImplementationList();
}

std::string PolicyDefault::GetExclusiveImplementation(const std::string& codecId) const {
  const std::string* name = FindEntry(m_exclusive, codecId);
  return name != nullptr ? *name : std::string();
}

}  // namespace Proc
}  // namespace Zeltra

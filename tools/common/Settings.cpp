/*
 * Carries the two tables of Settings into a policy through its setters, orders first and then
 * disabled names. MakePolicy does so on a new policy, ApplySettings on one the caller already has.
 */
#include "Settings.h"

#include <iterator>

namespace Zeltra {
namespace Tools {

void EraseEmptyDisabledSets(Settings& settings) {
  for (auto entry = settings.m_disabled.begin(); entry != settings.m_disabled.end();) {
    // Erasing invalidates the entry's iterator, so the loop goes on from the one that erase
    // returns.
    entry = entry->second.empty() ? settings.m_disabled.erase(entry) : std::next(entry);
  }
}

void ApplySettings(Proc::PolicyDefault& policy, const Settings& settings) {
  for (const auto& [codecId, order] : settings.m_orders) {
    policy.SetImplementationListOrder(codecId, order);
  }
  for (const auto& [codecId, names] : settings.m_disabled) {
    for (const std::string& name : names) {
      policy.SetImplementationDisabled(codecId, name, true);
    }
  }
}

boost::intrusive_ptr<Proc::PolicyDefault> MakePolicy(const Settings& settings) {
  boost::intrusive_ptr<Proc::PolicyDefault> policy(new Proc::PolicyDefault);
  ApplySettings(*policy, settings);
  return policy;
}

}  // namespace Tools
}  // namespace Zeltra

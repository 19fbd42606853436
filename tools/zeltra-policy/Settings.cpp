#include "Settings.h"

#include <iterator>

namespace Zeltra {
namespace PolicyTool {

void EraseEmptyDisabledSets(Settings& settings) {
  for (auto entry = settings.m_disabled.begin(); entry != settings.m_disabled.end();) {
    entry = entry->second.empty() ? settings.m_disabled.erase(entry) : std::next(entry);
  }
}

boost::intrusive_ptr<Proc::PolicyDefault> MakePolicy(const Settings& settings) {
  boost::intrusive_ptr<Proc::PolicyDefault> policy(new Proc::PolicyDefault);
  for (const auto& [codecId, order] : settings.m_orders) {
    policy->SetImplementationListOrder(codecId, order);
  }
  for (const auto& [codecId, names] : settings.m_disabled) {
    for (const std::string& name : names) {
      policy->SetImplementationDisabled(codecId, name, true);
    }
  }
  return policy;
}

}  // namespace PolicyTool
}  // namespace Zeltra

#include "PolicyTables.h"

namespace Zeltra {
namespace Bench {

boost::intrusive_ptr<Proc::PolicyDefault> MakePolicy(const PolicyTables& tables) {
  boost::intrusive_ptr<Proc::PolicyDefault> policy(new Proc::PolicyDefault);
  Proc::OrderTable defaults = tables.defaultOrders;
  policy->SetDefaultImplementationListOrder(defaults);
  for (const auto& [codecId, order] : tables.customOrders) {
    policy->SetImplementationListOrder(codecId, order);
  }
  for (const auto& [codecId, names] : tables.disabled) {
    for (const std::string& name : names) {
      policy->SetImplementationDisabled(codecId, name, true);
    }
  }
  for (const auto& [codecId, names] : tables.restricted) {
    for (const std::string& name : names) {
      policy->SetImplementationRestricted(codecId, name, true);
    }
  }
  for (const auto& [codecId, name] : tables.exclusive) {
    policy->SetExclusiveImplementation(codecId, name, true);
  }
  return policy;
}

}  // namespace Bench
}  // namespace Zeltra

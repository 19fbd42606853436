#include <proc/PolicyDefault.h>

#include "DefaultOrders.h"

namespace Zeltra {
namespace Proc {
namespace {

// Places a new policy in the pointer first, so that if building the orders
// runs out of memory the pointer's destruction deletes the half-built policy.
template <OrderTable (*BuildOrders)()>
boost::intrusive_ptr<PolicyDefault> CreateWithDefaults() {
  boost::intrusive_ptr<PolicyDefault> policy(new PolicyDefault);
  OrderTable orders = BuildOrders();
  static_cast<IPolicyEx&>(*policy).SetDefaultImplementationListOrder(orders);
  return policy;
}

}  // namespace

boost::intrusive_ptr<PolicyDefault> PolicyDefault::CreateDecoderPolicy() {
  return CreateWithDefaults<BuildDecoderDefaultOrders>();
}

boost::intrusive_ptr<PolicyDefault> PolicyDefault::CreateEncoderPolicy() {
  return CreateWithDefaults<BuildEncoderDefaultOrders>();
}

boost::intrusive_ptr<PolicyDefault> PolicyDefault::CreateMuxerPolicy() {
  return {new PolicyDefault};
}

boost::intrusive_ptr<PolicyDefault> PolicyDefault::CreateParserPolicy() {
  return {new PolicyDefault};
}

}  // namespace Proc
}  // namespace Zeltra

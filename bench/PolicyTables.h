// PolicyTables: the five tables of a policy as plain values.
//
// The floors work on such a value directly, and MakePolicy configures a real
// policy through its public setters to hold the same settings, so that a
// library call and its floor start from the same state.
#ifndef ZELTRA_BENCH_POLICYTABLES_H
#define ZELTRA_BENCH_POLICYTABLES_H

#include <boost/intrusive_ptr.hpp>

#include <proc/PolicyDefault.h>
#include <proc/PolicyTypes.h>

namespace Zeltra {
namespace Bench {

struct PolicyTables {
  Proc::OrderTable defaultOrders;
  Proc::OrderTable customOrders;
  Proc::SetTable disabled;
  Proc::SetTable restricted;
  Proc::ExclusiveTable exclusive;
};

// A new policy holding `tables`. Sets in `tables` must not be empty: the
// setters create an entry only with its first name.
boost::intrusive_ptr<Proc::PolicyDefault> MakePolicy(const PolicyTables& tables);

}  // namespace Bench
}  // namespace Zeltra

#endif  // ZELTRA_BENCH_POLICYTABLES_H

// SharedPolicyLoad: how many requests per second threads get through on one
// policy that they all share.
//
// A request is what a host does when it opens an H.264 decoder: copy its
// three candidates, SortImplementationList, FilterDisabledImplementations.
// The forms differ in what happens to the policy's reference count meanwhile:
//
//   const SharedPolicyLoad load;  // a decoder policy, CUDA H.264 disabled
//   const LoadResult quiet = load.Measure(RequestForm::kQueries, 8, 0.3);
//   const LoadResult churned = load.Measure(RequestForm::kQueriesWithChurn, 8, 0.3);
//   // churned.requestsPerSecond / quiet.requestsPerSecond: what the extra
//   // thread's references cost the queries.
#ifndef ZELTRA_BENCH_SHAREDPOLICYLOAD_H
#define ZELTRA_BENCH_SHAREDPOLICYLOAD_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include <proc/PolicyDefault.h>
#include <proc/PolicyTypes.h>

namespace Zeltra {
namespace Bench {

enum class RequestForm {
  // The threads only query, through a reference to the policy.
  kQueries,
  // The same, while one extra thread does nothing but copy and drop an
  // intrusive pointer to the policy.
  kQueriesWithChurn,
  // Every request copies the intrusive pointer first and drops it at the end.
  kReferencePerRequest,
  // The control: every thread queries a policy of its own, alike but not
  // shared, so that nothing is shared but the machine.
  kPolicyPerThread,
};

inline constexpr RequestForm kRequestForms[] = {
    RequestForm::kQueries, RequestForm::kQueriesWithChurn, RequestForm::kReferencePerRequest,
    RequestForm::kPolicyPerThread};

// The form's name on the command line and in the results: "queries",
// "queries+churn", "reference-per-request", "policy-per-thread".
std::string FormName(RequestForm form);

// The form named `name`, or nothing for a name FormName never returns.
std::optional<RequestForm> FormNamed(const std::string& name);

struct LoadResult {
  // Requests completed by all query threads together, in all and per second.
  std::uint64_t requests = 0;
  double requestsPerSecond = 0;
  // Reference pairs (copy and drop) of the extra thread, in all and per
  // second; zero for the forms without one.
  std::uint64_t churns = 0;
  double churnsPerSecond = 0;
  // Requests whose list came out other than the expected trial order.
  std::uint64_t wrongResults = 0;
};

// Makes the policy of a request: the shared one, and one per thread for
// kPolicyPerThread. Called from several threads at once.
using PolicyMaker = std::function<boost::intrusive_ptr<Proc::PolicyDefault>()>;

// A decoder policy from CreateDecoderPolicy with the CUDA H.264 decoder
// disabled.
boost::intrusive_ptr<Proc::PolicyDefault> RequestPolicy();

class SharedPolicyLoad {
 public:
  // The shared policy comes from `makePolicy`. The expected result of a
  // request is taken from one request run before any thread starts.
  explicit SharedPolicyLoad(PolicyMaker makePolicy = RequestPolicy);

  // Runs `threads` query threads (and, for kQueriesWithChurn, one more) on
  // the shared policy, or for kPolicyPerThread each on one of its own, made
  // alike, for about `seconds`, all starting together. Blocks until every
  // thread has been joined.
  LoadResult Measure(RequestForm form, int threads, double seconds) const;

 private:
  PolicyMaker m_makePolicy;
  boost::intrusive_ptr<Proc::PolicyDefault> m_policy;
  Proc::ImplementationList m_candidates;
  Proc::ImplementationList m_expected;
};

}  // namespace Bench
}  // namespace Zeltra

#endif  // ZELTRA_BENCH_SHAREDPOLICYLOAD_H

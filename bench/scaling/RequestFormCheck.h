// RequestFormCheck: that each request form of SharedPolicyLoad does what its
// name says, judged by the calls it makes, never by its timings.
//
// Each form, looked up by its name as the command line gives it, runs
// briefly on policies that count what is done to them: how many policies
// are made, how many sorts each one serves and how many references each one
// gives out. The queries form must make no policy beyond the shared one and
// take no reference; queries+churn takes exactly the churning thread's
// references; reference-per-request one per request; policy-per-thread makes
// one policy per thread and leaves the shared one alone.
#ifndef ZELTRA_BENCH_REQUESTFORMCHECK_H
#define ZELTRA_BENCH_REQUESTFORMCHECK_H

#include <ostream>

namespace Zeltra {
namespace Bench {

// Checks every form on `threads` query threads; writes one line per form
// and one per discrepancy to `report`. Returns the number of discrepancies.
int CheckRequestForms(int threads, std::ostream& report);

}  // namespace Bench
}  // namespace Zeltra

#endif  // ZELTRA_BENCH_REQUESTFORMCHECK_H

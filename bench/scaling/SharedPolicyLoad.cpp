#include "SharedPolicyLoad.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include <conf/IFormatCodecVideo.h>

#include "Workloads.h"

namespace Zeltra {
namespace Bench {
namespace {

using Conf::IFormatCodecVideo;
using Proc::ImplementationList;
using Proc::PolicyDefault;
using PolicyPtr = boost::intrusive_ptr<PolicyDefault>;

// The cache line of the x86-64 and AArch64 processors this runs on.
constexpr std::size_t kCacheLineSize = 64;

enum class Phase { kWaiting, kRunning, kStopped };

// What the threads of one measurement share. The ready count changes while
// they start, the phase twice in all; each has a line of its own, so that
// reading the phase on every request never contends with anything.
struct RunControl {
  alignas(kCacheLineSize) std::atomic<int> ready{0};
  alignas(kCacheLineSize) std::atomic<Phase> phase{Phase::kWaiting};
};

// One thread's counts, written once at its end, a line apart from the others'.
struct alignas(kCacheLineSize) ThreadCounts {
  std::uint64_t done = 0;
  std::uint64_t wrong = 0;
};

void WaitForStart(RunControl& control) {
  control.ready.fetch_add(1);
  while (control.phase.load(std::memory_order_acquire) == Phase::kWaiting) {
    std::this_thread::yield();
  }
}

bool Running(const RunControl& control) {
  return control.phase.load(std::memory_order_relaxed) == Phase::kRunning;
}

// One request; true when the list comes out as `expected`.
bool RunRequest(const PolicyDefault& policy, const ImplementationList& candidates,
                const ImplementationList& expected) {
  ImplementationList list(candidates);
  policy.SortImplementationList(IFormatCodecVideo::CODEC_ID_H264, list);
  policy.FilterDisabledImplementations(IFormatCodecVideo::CODEC_ID_H264, list);
  return list == expected;
}

template <class Request>
ThreadCounts RequestUntilStopped(const RunControl& control, const Request& request) {
  ThreadCounts counts;
  while (Running(control)) {
    if (!request()) {
      ++counts.wrong;
    }
    ++counts.done;
  }
  return counts;
}

ThreadCounts ChurnUntilStopped(const RunControl& control, const PolicyPtr& policy) {
  ThreadCounts counts;
  while (Running(control)) {
    const PolicyPtr copy(policy);
    ++counts.done;
  }
  return counts;
}

}  // namespace

std::string FormName(RequestForm form) {
  switch (form) {
    case RequestForm::kQueries:
      return "queries";
    case RequestForm::kQueriesWithChurn:
      return "queries+churn";
    case RequestForm::kReferencePerRequest:
      return "reference-per-request";
    case RequestForm::kPolicyPerThread:
      return "policy-per-thread";
  }
  return "unknown";
}

std::optional<RequestForm> FormNamed(const std::string& name) {
  const auto* const found =
      std::find_if(std::begin(kRequestForms), std::end(kRequestForms),
                   [&name](RequestForm form) { return FormName(form) == name; });
  if (found == std::end(kRequestForms)) {
    return std::nullopt;
  }
  return *found;
}

PolicyPtr RequestPolicy() {
  PolicyPtr policy = PolicyDefault::CreateDecoderPolicy();
  policy->SetImplementationDisabled(IFormatCodecVideo::CODEC_ID_H264,
                                    IFormatCodecVideo::DECODER_CUDA_H264_IMPL, true);
  return policy;
}

SharedPolicyLoad::SharedPolicyLoad(PolicyMaker makePolicy)
    : m_makePolicy(std::move(makePolicy)),
      m_policy(m_makePolicy()),
      m_candidates(OneRequestCandidates()) {
  m_expected = m_candidates;
  m_policy->SortImplementationList(IFormatCodecVideo::CODEC_ID_H264, m_expected);
  m_policy->FilterDisabledImplementations(IFormatCodecVideo::CODEC_ID_H264, m_expected);
}

LoadResult SharedPolicyLoad::Measure(RequestForm form, int threads, double seconds) const {
  const bool churn = form == RequestForm::kQueriesWithChurn;
  const int total = threads + (churn ? 1 : 0);
  RunControl control;
  std::vector<ThreadCounts> counts(static_cast<std::size_t>(total));
  std::vector<std::thread> workers;
  workers.reserve(counts.size());

  for (std::size_t index = 0; index < static_cast<std::size_t>(threads); ++index) {
    workers.emplace_back([this, form, index, &control, &counts] {
      // The control's threads make their policies before the start; the
      // others use the shared one through a reference, holding no count.
      const PolicyPtr own = form == RequestForm::kPolicyPerThread ? m_makePolicy() : nullptr;
      const PolicyDefault& policy = own ? *own : *m_policy;
      WaitForStart(control);
      if (form == RequestForm::kReferencePerRequest) {
        counts[index] = RequestUntilStopped(control, [this] {
          const PolicyPtr held(m_policy);
          return RunRequest(*held, m_candidates, m_expected);
        });
      } else {
        counts[index] = RequestUntilStopped(
            control, [this, &policy] { return RunRequest(policy, m_candidates, m_expected); });
      }
    });
  }
  if (churn) {
    workers.emplace_back([this, &control, &counts] {
      WaitForStart(control);
      counts.back() = ChurnUntilStopped(control, m_policy);
    });
  }

  while (control.ready.load() < total) {
    std::this_thread::yield();
  }
  const auto start = std::chrono::steady_clock::now();
  control.phase.store(Phase::kRunning, std::memory_order_release);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  control.phase.store(Phase::kStopped, std::memory_order_relaxed);
  const auto stop = std::chrono::steady_clock::now();
  for (std::thread& worker : workers) {
    worker.join();
  }

  const double elapsed = std::chrono::duration<double>(stop - start).count();
  LoadResult result;
  for (std::size_t index = 0; index < static_cast<std::size_t>(threads); ++index) {
    result.requests += counts[index].done;
    result.wrongResults += counts[index].wrong;
  }
  if (churn) {
    result.churns = counts.back().done;
  }
  result.requestsPerSecond = static_cast<double>(result.requests) / elapsed;
  result.churnsPerSecond = static_cast<double>(result.churns) / elapsed;
  return result;
}

}  // namespace Bench
}  // namespace Zeltra

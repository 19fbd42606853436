#include "RequestFormCheck.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <conf/IFormatCodecVideo.h>
#include <proc/PolicyDefault.h>

#include "SharedPolicyLoad.h"
#include "Workloads.h"

namespace Zeltra {
namespace Bench {
namespace {

using Conf::IFormatCodecVideo;
using Proc::PolicyDefault;

// Long enough for every thread to serve some requests.
constexpr double kCheckSeconds = 0.05;

// A request's policy that counts the sorts it serves and the references it
// gives out.
class CountingPolicy final : public PolicyDefault {
 public:
  CountingPolicy() {
    Proc::OrderTable orders = DecoderPolicyTables().defaultOrders;
    SetDefaultImplementationListOrder(orders);
    SetImplementationDisabled(IFormatCodecVideo::CODEC_ID_H264,
                              IFormatCodecVideo::DECODER_CUDA_H264_IMPL, true);
  }

  std::int32_t AddRef() const override {
    m_references.fetch_add(1, std::memory_order_relaxed);
    return PolicyDefault::AddRef();
  }

  void SortImplementationList(const std::string& codecId,
                              std::vector<std::string>& list) const override {
    m_sorts.fetch_add(1, std::memory_order_relaxed);
    PolicyDefault::SortImplementationList(codecId, list);
  }

  std::uint64_t References() const { return m_references.load(); }
  std::uint64_t Sorts() const { return m_sorts.load(); }

 private:
  mutable std::atomic<std::uint64_t> m_references{0};
  mutable std::atomic<std::uint64_t> m_sorts{0};
};

// Makes counting policies and keeps every one it made.
class CountingMaker {
 public:
  boost::intrusive_ptr<PolicyDefault> operator()() {
    boost::intrusive_ptr<CountingPolicy> policy(new CountingPolicy);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_made.push_back(policy);
    return policy;
  }

  // The policies made so far, the first (the shared one) first.
  std::vector<boost::intrusive_ptr<CountingPolicy>> Made() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_made;
  }

 private:
  std::mutex m_mutex;
  std::vector<boost::intrusive_ptr<CountingPolicy>> m_made;
};

// Records a discrepancy when `actual` is not `expected`.
class Verdict {
 public:
  Verdict(std::ostream& report, const std::string& form) : m_report(report), m_form(form) {}

  void Expect(const std::string& what, std::uint64_t actual, std::uint64_t expected) {
    if (actual != expected) {
      m_report << "  " << m_form << ": " << what << ": " << actual << ", expected " << expected
               << "\n";
      ++m_discrepancies;
    }
  }

  int Discrepancies() const { return m_discrepancies; }

 private:
  std::ostream& m_report;
  std::string m_form;
  int m_discrepancies = 0;
};

// Measures the form that the name of `named` selects, as the command line
// does, and judges it by what `named` promises.
int CheckForm(RequestForm named, int threads, std::ostream& report) {
  const std::string name = FormName(named);
  const std::optional<RequestForm> form = FormNamed(name);
  if (!form) {
    report << "  no request form is named " << name << "\n";
    return 1;
  }
  const auto maker = std::make_shared<CountingMaker>();
  const SharedPolicyLoad load([maker] { return (*maker)(); });
  const std::vector<boost::intrusive_ptr<CountingPolicy>> setUp = maker->Made();
  const CountingPolicy& shared = *setUp.front();
  // The load holds the shared policy, and its expected result took one sort.
  const std::uint64_t referencesBefore = shared.References();
  const std::uint64_t sortsBefore = shared.Sorts();

  const LoadResult result = load.Measure(*form, threads, kCheckSeconds);

  const std::uint64_t sharedSorts = shared.Sorts() - sortsBefore;
  const std::uint64_t sharedReferences = shared.References() - referencesBefore;
  // Read after the counts: copying the list takes references of its own.
  const std::vector<boost::intrusive_ptr<CountingPolicy>> made = maker->Made();
  const bool perThread = named == RequestForm::kPolicyPerThread;
  const bool churn = named == RequestForm::kQueriesWithChurn;
  const bool perRequest = named == RequestForm::kReferencePerRequest;
  const auto threadCount = static_cast<std::uint64_t>(threads);

  Verdict verdict(report, name);
  verdict.Expect("policies made while measuring", made.size() - setUp.size(),
                 perThread ? threadCount : 0);
  verdict.Expect("sorts on the shared policy", sharedSorts, perThread ? 0 : result.requests);
  verdict.Expect("references to the shared policy", sharedReferences,
                 churn        ? result.churns
                 : perRequest ? result.requests
                              : 0);
  verdict.Expect("churning threads that ran", result.churns > 0 ? 1 : 0, churn ? 1 : 0);
  verdict.Expect("requests with a wrong result", result.wrongResults, 0);
  const auto ownBegin = made.begin() + static_cast<std::ptrdiff_t>(setUp.size());
  const std::uint64_t ownSorts =
      std::accumulate(ownBegin, made.end(), std::uint64_t{0},
                      [](std::uint64_t sum, const auto& own) { return sum + own->Sorts(); });
  const auto idle =
      std::count_if(ownBegin, made.end(), [](const auto& own) { return own->Sorts() == 0; });
  verdict.Expect("own policies that served no sort", static_cast<std::uint64_t>(idle), 0);
  verdict.Expect("sorts on the threads' own policies", ownSorts, perThread ? result.requests : 0);

  report << name << ": " << result.requests << " requests, " << made.size() << " policies made, "
         << sharedReferences << " references to the shared one taken: "
         << (verdict.Discrepancies() == 0 ? "as its name says" : "NOT as its name says") << "\n";
  return verdict.Discrepancies();
}

}  // namespace

int CheckRequestForms(int threads, std::ostream& report) {
  int discrepancies = 0;
  for (const RequestForm form : kRequestForms) {
    discrepancies += CheckForm(form, threads, report);
  }
  return discrepancies;
}

}  // namespace Bench
}  // namespace Zeltra

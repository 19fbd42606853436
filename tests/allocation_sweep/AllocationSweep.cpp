#include "AllocationSweep.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace Zeltra {
namespace Testing {
namespace {

// An operation that does not complete after this many failure points is
// taken to allocate without end.
constexpr std::size_t kMaxFailurePoints = 100000;

struct OperationFigures {
  std::size_t variants = 0;
  std::size_t failurePoints = 0;
  std::size_t mostInOneVariant = 0;
};

// Failures and other reports recorded so far by the running test.
int TestPartReports() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

std::map<std::string, OperationFigures>& Figures() {
  static std::map<std::string, OperationFigures> figures;
  return figures;
}

// Prints, once all tests have run, how many failure points each operation had.
class SweepSummary : public ::testing::Environment {
 public:
  void TearDown() override {
    std::size_t variants = 0;
    std::size_t failurePoints = 0;
    std::printf("Allocation failure points checked, per operation:\n");
    for (const auto& [operation, figures] : Figures()) {
      std::printf("  %-44s %3zu variant(s) %5zu failure point(s), at most %zu in one\n",
                  operation.c_str(), figures.variants, figures.failurePoints,
                  figures.mostInOneVariant);
      variants += figures.variants;
      failurePoints += figures.failurePoints;
    }
    std::printf("Total: %zu operations, %zu variants, %zu failure points\n", Figures().size(),
                variants, failurePoints);
  }
};

[[maybe_unused]] ::testing::Environment* const kSummary =
    ::testing::AddGlobalTestEnvironment(new SweepSummary);

}  // namespace

std::size_t SweepAllocationFailures(const std::string& operation, const std::string& variant,
                                    const std::function<bool(std::size_t)>& attempt) {
  std::size_t failingIndex = 0;
  for (;; ++failingIndex) {
    const std::int64_t liveBefore = LiveAllocations();
    const int reportsBefore = TestPartReports();
    const bool failed = attempt(failingIndex);
    const std::int64_t leaked = LiveAllocations() - liveBefore;
    // A failure the attempt reported keeps its message allocated; the leak
    // check applies to attempts that reported nothing.
    EXPECT_TRUE(leaked == 0 || TestPartReports() != reportsBefore)
        << operation << " (" << variant << "): " << leaked
        << " block(s) left alive with allocation " << failingIndex
        << (failed ? " failing" : " never reached");
    if (!failed) {
      break;
    }
    if (failingIndex == kMaxFailurePoints) {
      ADD_FAILURE() << operation << " (" << variant << ") still fails after " << kMaxFailurePoints
                    << " failure points";
      break;
    }
  }
  OperationFigures& figures = Figures()[operation];
  ++figures.variants;
  figures.failurePoints += failingIndex;
  figures.mostInOneVariant = std::max(figures.mostInOneVariant, failingIndex);
  return failingIndex;
}

}  // namespace Testing
}  // namespace Zeltra

// Where a policy keeps its reference count, seen from outside the class:
// the count must lie a cache line away from everything else the object's
// construction writes (the virtual-table pointers and the tables' headers,
// which every query reads), so that no placement of the object puts it on
// one of their lines; and the object must need no alignment beyond what
// every operator new gives.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::PolicyDefault;

// Bytes this far apart are never on one cache line of the processors the
// library is built for.
constexpr std::size_t kCacheLine = 64;

// A host built without aligned new (C++14, -fno-aligned-new) allocates a
// policy with the plain operator new, as the library's delete expects.
static_assert(alignof(PolicyDefault) <= alignof(std::max_align_t));

using Bytes = std::array<unsigned char, sizeof(PolicyDefault)>;

// A policy constructed in storage filled with `fill` beforehand.
class PlacedPolicy {
 public:
  explicit PlacedPolicy(unsigned char fill) {
    m_storage.fill(fill);
    m_policy = new (m_storage.data()) PolicyDefault;
  }
  ~PlacedPolicy() { m_policy->~PolicyDefault(); }
  PlacedPolicy(const PlacedPolicy&) = delete;
  PlacedPolicy& operator=(const PlacedPolicy&) = delete;

  PolicyDefault& Policy() { return *m_policy; }
  const Bytes& Storage() const { return m_storage; }

 private:
  alignas(PolicyDefault) Bytes m_storage{};
  PolicyDefault* m_policy = nullptr;
};

// The bytes of a policy that its construction writes: they come out alike
// over either filling, while what it leaves alone (the gaps, padding) keeps
// the filling.
std::vector<bool> BytesWrittenByConstruction() {
  const PlacedPolicy zeros(0x00);
  const PlacedPolicy ones(0xFF);
  std::vector<bool> written(sizeof(PolicyDefault));
  std::transform(zeros.Storage().begin(), zeros.Storage().end(), ones.Storage().begin(),
                 written.begin(), [](unsigned char a, unsigned char b) { return a == b; });
  return written;
}

TEST(PolicyLayout, TheCountIsACacheLineAwayFromWhatQueriesRead) {
  const std::vector<bool> written = BytesWrittenByConstruction();
  PlacedPolicy placed(0x00);
  const Bytes unreferenced = placed.Storage();
  placed.Policy().AddRef();
  const auto changed =
      std::mismatch(unreferenced.begin(), unreferenced.end(), placed.Storage().begin());
  ASSERT_NE(changed.first, unreferenced.end())
      << "taking a reference changed no byte of the object";

  const auto at = [&written](std::ptrdiff_t offset) { return written.begin() + offset; };
  const auto offsetOf = [&written](std::vector<bool>::const_iterator byte) {
    return byte - written.begin();
  };
  const auto backFrom = [](std::vector<bool>::const_iterator byte) {
    return std::make_reverse_iterator(byte);
  };

  // The count: the run of written bytes around the byte that changed.
  const std::ptrdiff_t changedAt = changed.first - unreferenced.begin();
  ASSERT_TRUE(written[static_cast<std::size_t>(changedAt)]);
  const std::ptrdiff_t countBegin =
      offsetOf(std::find(backFrom(at(changedAt)), written.crend(), false).base());
  const std::ptrdiff_t countEnd = offsetOf(std::find(at(changedAt), written.cend(), false));
  EXPECT_LE(countEnd - countBegin, static_cast<std::ptrdiff_t>(sizeof(std::int32_t)))
      << "the count shares its bytes with another field";

  // The nearest written bytes on either side: the virtual-table pointer
  // before the count, the tables after it.
  const auto before = std::find(backFrom(at(countBegin)), written.crend(), true);
  const auto after = std::find(at(countEnd), written.cend(), true);
  ASSERT_NE(before, written.crend()) << "nothing is written before the count";
  ASSERT_NE(after, written.cend()) << "nothing is written after the count";
  EXPECT_GE(countBegin - offsetOf(before.base() - 1), static_cast<std::ptrdiff_t>(kCacheLine))
      << "byte " << offsetOf(before.base() - 1) << " is written by construction, too near "
      << "the count at byte " << countBegin;
  EXPECT_GE(offsetOf(after) - (countEnd - 1), static_cast<std::ptrdiff_t>(kCacheLine))
      << "byte " << offsetOf(after) << " is written by construction, too near the count, which "
      << "ends at byte " << countEnd - 1;
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

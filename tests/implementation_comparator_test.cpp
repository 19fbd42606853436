// The ordering rule of SortImplementationList, checked as std::sort needs
// it: a strict weak ordering over the names of every list. This program is
// built in the standard library's debug mode, whose checked iterators abort
// when a sort runs past the end of a list (which an ordering that is not
// strict makes it do on lists of more than 16 names), and it sorts through
// a comparator that checks every answer against the one for the swapped
// arguments.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImplementationComparator.h"

namespace Zeltra {
namespace Testing {
namespace {

using Names = std::vector<std::string>;
using Proc::ImplementationComparator;

// `pattern` `times` times over.
Names Repeated(const Names& pattern, std::size_t times) {
  Names names;
  for (std::size_t i = 0; i < times; ++i) {
    names.insert(names.end(), pattern.begin(), pattern.end());
  }
  return names;
}

struct RuleCase {
  const char* description;
  Names order;
  Names list;
};

const RuleCase kRuleCases[] = {
    {"listed and unlisted names, each repeated",
     {"A", "B", "D"},
     Repeated({"X", "D", "A", "Y", "B", "A"}, 6)},
    {"one listed name, many times", {"A"}, Repeated({"A"}, 40)},
    {"only unlisted names", {"A", "B"}, Repeated({"Z", "Y", "X"}, 10)},
    {"no order at all", {}, Repeated({"B", "A", "C", "A"}, 8)},
    {"an order that repeats a name", {"B", "A", "B"}, Repeated({"A", "B", "C"}, 9)},
    {"the empty name, listed and not", {"", "A"}, Repeated({"B", "", "A", "C", ""}, 5)},
    {"names that differ in case and blanks", {"a", "A "}, Repeated({"A", "a", "A ", " a"}, 6)},
};

// The distinct names of `list`, the values the comparator is asked about.
Names Distinct(Names list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

TEST(ImplementationComparator, IsAStrictWeakOrderingWithEqualityAsEquivalence) {
  for (const RuleCase& test : kRuleCases) {
    SCOPED_TRACE(test.description);
    const ImplementationComparator less(test.list, test.order);
    const Names names = Distinct(test.list);
    const auto equivalent = [&](const std::string& a, const std::string& b) {
      return !less(a, b) && !less(b, a);
    };
    for (const std::string& a : names) {
      EXPECT_FALSE(less(a, a)) << "'" << a << "' goes before itself";
      for (const std::string& b : names) {
        EXPECT_FALSE(less(a, b) && less(b, a)) << "'" << a << "' and '" << b << "'";
        EXPECT_EQ(equivalent(a, b), a == b) << "'" << a << "' and '" << b << "'";
        for (const std::string& c : names) {
          if (less(a, b) && less(b, c)) {
            EXPECT_TRUE(less(a, c)) << "'" << a << "' < '" << b << "' < '" << c << "'";
          }
        }
      }
    }
  }
}

// Checks each answer against the one for the swapped arguments and counts
// the calls whose two answers contradict each other.
class CheckedComparator {
 public:
  CheckedComparator(const ImplementationComparator& less, int& contradictions)
      : m_less(less), m_contradictions(contradictions) {}

  bool operator()(const std::string& a, const std::string& b) const {
    const bool before = m_less(a, b);
    if (before && m_less(b, a)) {
      ++m_contradictions;
    }
    return before;
  }

 private:
  const ImplementationComparator& m_less;
  int& m_contradictions;
};

TEST(ImplementationComparator, SortsLongListsWithoutAContradiction) {
  for (const RuleCase& test : kRuleCases) {
    SCOPED_TRACE(test.description);
    ASSERT_GT(test.list.size(), 16u) << "std::sort only insertion-sorts 16 names or fewer";
    const ImplementationComparator less(test.list, test.order);
    int contradictions = 0;
    Names sorted = test.list;
    std::sort(sorted.begin(), sorted.end(), CheckedComparator(less, contradictions));
    EXPECT_EQ(contradictions, 0);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), std::cref(less)));
    EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), test.list.begin()));
  }
}

// The keyed sort that ExplainSelection runs for the base class must leave
// exactly the list that std::sort with the comparator leaves.
TEST(ImplementationComparator, TheKeyedSortGivesTheComparatorsOrder) {
  for (const RuleCase& test : kRuleCases) {
    SCOPED_TRACE(test.description);
    Names bySort = test.list;
    std::sort(bySort.begin(), bySort.end(), ImplementationComparator(test.list, test.order));
    Names byKeys = test.list;
    Proc::SortByComparatorKeys(byKeys, test.order);
    EXPECT_EQ(byKeys, bySort);
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

// WarningSummary: the first few warnings one line each, then one line that
// counts the rest, and nothing more when there are no more.
#include <cstddef>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "WarningSummary.h"

namespace Zeltra {
namespace Tools {
namespace {

std::string Lines(std::size_t from, std::size_t to) {
  std::string lines;
  for (std::size_t number = from; number <= to; ++number) {
    lines += "prog: warning: w" + std::to_string(number) + "\n";
  }
  return lines;
}

TEST(WarningSummary, ShowsTheFirstFewAndCountsTheRest) {
  constexpr std::size_t kShown = WarningSummary::kShown;
  const struct {
    std::size_t warnings;
    std::string expected;
  } kTestCases[] = {
      {0, ""},
      {1, Lines(1, 1)},
      {kShown, Lines(1, kShown)},
      {kShown + 1, Lines(1, kShown) + "prog: warning: ... and 1 more names are not known\n"},
      {1000, Lines(1, kShown) + "prog: warning: ... and " + std::to_string(1000 - kShown) +
                 " more names are not known\n"},
  };
  for (const auto& test : kTestCases) {
    SCOPED_TRACE(test.warnings);
    std::ostringstream err;
    WarningSummary summary(err, "prog");
    for (std::size_t number = 1; number <= test.warnings; ++number) {
      summary.Warn("w" + std::to_string(number));
    }
    summary.Finish("names are not known");
    EXPECT_EQ(err.str(), test.expected);
  }
}

}  // namespace
}  // namespace Tools
}  // namespace Zeltra

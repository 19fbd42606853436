// WarningSummary: warnings of one kind that a single input may raise by the
// thousand, printed one line each for the first few, then one line that
// counts the rest, so that a document of a million unknown names warns in a
// few lines.
//
//   WarningSummary warnings(std::cerr, "zeltra-policy");
//   warnings.Warn("h246 is not a known codec id");
//   ...
//   warnings.Finish("codec ids or names are not known");
//   // "zeltra-policy: warning: ... and 12 more codec ids or names are not known"
#ifndef ZELTRA_TOOLS_COMMON_WARNINGSUMMARY_H
#define ZELTRA_TOOLS_COMMON_WARNINGSUMMARY_H

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>

namespace Zeltra {
namespace Tools {

class WarningSummary {
 public:
  // Warnings printed one by one; the rest are counted.
  static constexpr std::size_t kShown = 5;

  WarningSummary(std::ostream& err, std::string program)
      : m_err(err), m_program(std::move(program)) {}

  // Prints "<program>: warning: <text>" while fewer than kShown were printed.
  void Warn(const std::string& text);

  // Prints how many warnings were not shown, if any were not, as
  // "... and N more <what>".
  void Finish(const std::string& what);

 private:
  std::ostream& m_err;
  std::string m_program;
  std::size_t m_count = 0;
};

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_WARNINGSUMMARY_H

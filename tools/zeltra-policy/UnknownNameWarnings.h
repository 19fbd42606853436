// Warnings about codec ids and implementation names that the format
// configuration does not know: one line each for the first few, then one
// line that counts the rest, so that a document of a million unknown names
// warns in a few lines.
//
//   UnknownNameWarnings warnings(std::cerr);
//   warnings.CheckCodecId("h246");
//   warnings.CheckNames(names);
//   warnings.Finish();  // "... 12 more codec ids or names are not known"
#ifndef ZELTRA_TOOLS_POLICY_UNKNOWNNAMEWARNINGS_H
#define ZELTRA_TOOLS_POLICY_UNKNOWNNAMEWARNINGS_H

#include <cstddef>
#include <ostream>
#include <string>

namespace Zeltra {
namespace PolicyTool {

class UnknownNameWarnings {
 public:
  // Warnings printed one by one; the rest are counted.
  static constexpr std::size_t kShown = 5;

  explicit UnknownNameWarnings(std::ostream& err) : m_err(err) {}

  void CheckCodecId(const std::string& codecId);
  void CheckName(const std::string& name);
  template <class Names>
  void CheckNames(const Names& names) {
    for (const std::string& name : names) {
      CheckName(name);
    }
  }

  // Prints the count of the warnings not shown, if there are any.
  void Finish();

 private:
  void Warn(const std::string& text, const char* what);

  std::ostream& m_err;
  std::size_t m_count = 0;
};

}  // namespace PolicyTool
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_POLICY_UNKNOWNNAMEWARNINGS_H

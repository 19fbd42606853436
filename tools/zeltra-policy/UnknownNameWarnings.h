// Warnings about codec ids and implementation names that the format
// configuration does not know, summarised past the first few (see
// WarningSummary.h).
//
//   UnknownNameWarnings warnings(std::cerr);
//   warnings.CheckCodecId("h246");
//   warnings.CheckNames(names);
//   warnings.Finish();  // "... and 12 more codec ids or names are not known"
#ifndef ZELTRA_TOOLS_POLICY_UNKNOWNNAMEWARNINGS_H
#define ZELTRA_TOOLS_POLICY_UNKNOWNNAMEWARNINGS_H

#include <ostream>
#include <string>

#include "WarningSummary.h"

namespace Zeltra {
namespace PolicyTool {

class UnknownNameWarnings {
 public:
  explicit UnknownNameWarnings(std::ostream& err) : m_warnings(err, "zeltra-policy") {}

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
  Tools::WarningSummary m_warnings;
};

}  // namespace PolicyTool
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_POLICY_UNKNOWNNAMEWARNINGS_H

// A shared library built with default visibility that exports what the
// policy library must not: a helper class of Zeltra::Proc, a free function
// no public header declares, and the standard library's template instances
// they use. The symbol check has to reject it.
#include <algorithm>
#include <string>
#include <vector>

namespace Zeltra {
namespace Proc {

class ImplementationComparator {
 public:
  bool operator()(const std::string& a, const std::string& b) const;
};

bool ImplementationComparator::operator()(const std::string& a, const std::string& b) const {
  return a.size() < b.size();
}

std::vector<std::string> SortedByLength(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), ImplementationComparator());
  return names;
}

}  // namespace Proc
}  // namespace Zeltra

// NameNumbers: the distinct names of two lists, each given a number, so
// that counting or placing the copies of every name costs one lookup (log n
// comparisons) per element instead of a pass over a whole list.
//
//   const NameNumbers numbers(candidates, order);
//   std::vector<std::size_t> seen(numbers.Size(), 0);
//   ++seen[numbers.Of(candidates[0])];
#ifndef ZELTRA_SRC_POLICY_NAMENUMBERS_H
#define ZELTRA_SRC_POLICY_NAMENUMBERS_H

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace Zeltra {
namespace Proc {

// The numbers run from 0 to Size() - 1, in the names' sorted order; the
// object refers to the lists, which must outlive it. Throws std::bad_alloc.
class NameNumbers {
 public:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  NameNumbers(const std::vector<std::string>& first, const std::vector<std::string>& second) {
    m_sorted.reserve(first.size() + second.size());
    for (const std::vector<std::string>* names : {&first, &second}) {
      for (const std::string& name : *names) {
        m_sorted.push_back(&name);
      }
    }
    const auto less = [](const std::string* a, const std::string* b) { return *a < *b; };
    std::sort(m_sorted.begin(), m_sorted.end(), less);
    m_sorted.erase(std::unique(m_sorted.begin(), m_sorted.end(),
                               [](const std::string* a, const std::string* b) { return *a == *b; }),
                   m_sorted.end());
  }

  std::size_t Size() const noexcept { return m_sorted.size(); }

  // The number of `name`, kUnknown for a name of neither list.
  std::size_t Of(const std::string& name) const noexcept {
    const auto found = std::lower_bound(
        m_sorted.begin(), m_sorted.end(), name,
        [](const std::string* element, const std::string& value) { return *element < value; });
    return found != m_sorted.end() && **found == name
               ? static_cast<std::size_t>(found - m_sorted.begin())
               : kUnknown;
  }

  // The numbers of the elements of `names`.
  std::vector<std::size_t> Of(const std::vector<std::string>& names) const {
    std::vector<std::size_t> numbers;
    numbers.reserve(names.size());
    for (const std::string& name : names) {
      numbers.push_back(Of(name));
    }
    return numbers;
  }

 private:
  std::vector<const std::string*> m_sorted;  // into the lists, which outlive this
};

}  // namespace Proc
}  // namespace Zeltra

#endif  // ZELTRA_SRC_POLICY_NAMENUMBERS_H

#include "WarningSummary.h"

#include "DisplayName.h"

namespace Zeltra {
namespace Tools {

void WarningSummary::Warn(const std::string& text) {
  if (++m_count <= kShown) {
    m_err << m_program << ": warning: " << EscapeControlCharacters(text) << "\n";
  }
}

void WarningSummary::Finish(const std::string& what) {
  if (m_count > kShown) {
    m_err << m_program << ": warning: ... and " << m_count - kShown << " more " << what << "\n";
  }
}

}  // namespace Tools
}  // namespace Zeltra

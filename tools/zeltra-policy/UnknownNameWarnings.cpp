#include "UnknownNameWarnings.h"

#include <algorithm>
#include <vector>

#include <conf/KnownFormatNames.h>

#include "DisplayName.h"

namespace Zeltra {
namespace PolicyTool {

void UnknownNameWarnings::CheckCodecId(const std::string& codecId) {
  const std::vector<std::string>& known = Conf::KnownCodecIds();
  if (std::find(known.begin(), known.end(), codecId) == known.end()) {
    Warn(codecId, "a known codec id");
  }
}

void UnknownNameWarnings::CheckName(const std::string& name) {
  if (!Conf::IsKnownImplementationName(name)) {
    Warn(name, "a known implementation name");
  }
}

void UnknownNameWarnings::Finish() {
  if (m_count > kShown) {
    m_err << "zeltra-policy: warning: " << m_count - kShown
          << " more codec ids or names are not known\n";
  }
}

void UnknownNameWarnings::Warn(const std::string& text, const char* what) {
  if (++m_count <= kShown) {
    m_err << "zeltra-policy: warning: " << DisplayName(text) << " is not " << what << "\n";
  }
}

}  // namespace PolicyTool
}  // namespace Zeltra

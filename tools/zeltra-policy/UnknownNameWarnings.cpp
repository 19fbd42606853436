#include "UnknownNameWarnings.h"

#include <algorithm>
#include <vector>

#include <conf/KnownFormatNames.h>

#include "DisplayName.h"
#include "ImplementationNames.h"

namespace Zeltra {
namespace PolicyTool {

using namespace Tools;

void UnknownNameWarnings::CheckCodecId(const std::string& codecId) {
  const std::vector<std::string>& known = Conf::KnownCodecIds();
  if (std::find(known.begin(), known.end(), codecId) == known.end()) {
    m_warnings.Warn(DisplayName(codecId) + " is not a known codec id");
  }
}

void UnknownNameWarnings::CheckName(const std::string& name) {
  if (!IsKnownImplementationName(name)) {
    m_warnings.Warn(DisplayName(name) + " is not a known implementation name");
  }
}

void UnknownNameWarnings::Finish() { m_warnings.Finish("codec ids or names are not known"); }

}  // namespace PolicyTool
}  // namespace Zeltra

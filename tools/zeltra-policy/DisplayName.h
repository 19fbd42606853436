// How the readable outputs show a codec id or an implementation name.
//
//   DisplayName("decoder.ffmpeg");  // decoder.ffmpeg
//   DisplayName("");                // ""
//   DisplayName("two words");       // "two words"
//
// Names are free strings. One that is empty or holds a blank, a control
// character, a quote, a backslash or one of the separators ',' and ':' is
// shown as a JSON string, so that every list stays on one line and can be
// read back unambiguously; any other is shown as it is.
#ifndef ZELTRA_TOOLS_POLICY_DISPLAYNAME_H
#define ZELTRA_TOOLS_POLICY_DISPLAYNAME_H

#include <string>
#include <vector>

namespace Zeltra {
namespace PolicyTool {

std::string DisplayName(const std::string& name);

// The names shown and joined by ", ", or `whenEmpty` for no names.
std::string DisplayNames(const std::vector<std::string>& names, const std::string& whenEmpty);

}  // namespace PolicyTool
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_POLICY_DISPLAYNAME_H

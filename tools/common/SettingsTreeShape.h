// Tells whether a property tree has the shape of a saved policy's settings:
//
//   "" (root)
//   +-- "Order"      codec id -> array of implementation names
//   +-- "Disabled"   codec id -> array of implementation names
//
//   const std::string problem = FindSettingsTreeProblem(root);
//   if (!problem.empty()) { /* "'/Order/h264' is not an array", say */ }
//
// The policy's reader takes any tree and ignores what it does not know; the
// tool is stricter, so that it never rewrites a file whose contents it would
// drop. The root holds the two groups, each once, and nothing else; every
// child of a group is an array; every element of an array is a plain value
// without children. Values of the groups and codec nodes, and names of the
// elements, are not looked at, as the policy's reader does not.
#ifndef ZELTRA_TOOLS_COMMON_SETTINGSTREESHAPE_H
#define ZELTRA_TOOLS_COMMON_SETTINGSTREESHAPE_H

#include <string>

#include <core/Property.h>

namespace Zeltra {
namespace Tools {

// The first way in which `root` differs from a settings tree, naming the
// node by its path of names ("/Order/h264"), or the empty string when it is
// one.
std::string FindSettingsTreeProblem(const Core::Property& root);

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_SETTINGSTREESHAPE_H

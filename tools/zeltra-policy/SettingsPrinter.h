// Prints settings for people, one codec id a line:
//
//   Custom orders:
//     h264: decoder.ffmpeg, decoder.cuda.h264
//     vc1: (empty, which hides the default order)
//   Disabled:
//     h264: decoder.cuda.h264
//
// A section without entries reads "Custom orders: none" or "Disabled: none".
// Codec ids ascend; orders keep their sequence, disabled names ascend.
#ifndef ZELTRA_TOOLS_POLICY_SETTINGSPRINTER_H
#define ZELTRA_TOOLS_POLICY_SETTINGSPRINTER_H

#include <ostream>

#include "Settings.h"

namespace Zeltra {
namespace PolicyTool {

void PrintSettings(std::ostream& out, const Tools::Settings& settings);

}  // namespace PolicyTool
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_POLICY_SETTINGSPRINTER_H

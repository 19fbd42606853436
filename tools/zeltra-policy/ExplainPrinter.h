// Prints what Explain found, for people or as JSON.
//
//   PrintExplanation(std::cout, request, Explain(request));
//
//   Policy order for h264: decoder.ffmpeg, decoder.im_hw.h264, ...
//   Candidates: decoder.cuda.h264, decoder.ffmpeg
//   Trial order: decoder.ffmpeg
//     decoder.cuda.h264: disabled
//     decoder.ffmpeg: kept, tried 1st
//
// The readable form lists every account of the selection in its order: one
// line per candidate, in the host's order, then the names the pipeline
// added. The JSON form carries the same, with the fates and stages as fixed
// identifiers:
//
//   {"kind": "decoder", "codec": "h264", "multipass": false,
//    "policy_order": [...], "candidates": [...], "trial_order": [...],
//    "accounts": [{"name": "decoder.cuda.h264", "fate": "disabled",
//                  "phrase": "disabled", "stage": "filter_disabled",
//                  "position": null}, ...]}
//
// "position" is the name's index in "trial_order", from 0, or null.
#ifndef ZELTRA_TOOLS_POLICY_EXPLAINPRINTER_H
#define ZELTRA_TOOLS_POLICY_EXPLAINPRINTER_H

#include <ostream>

#include "Explain.h"

namespace Zeltra {
namespace PolicyTool {

void PrintExplanation(std::ostream& out, const ExplainRequest& request,
                      const Explanation& explanation);

// Throws Failure when a name is not valid UTF-8, which JSON cannot carry.
void PrintExplanationJson(std::ostream& out, const ExplainRequest& request,
                          const Explanation& explanation);

}  // namespace PolicyTool
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_POLICY_EXPLAINPRINTER_H

// The JSON form of a settings file, for show --json, export and import:
//
//   {
//     "order": {"h264": ["decoder.ffmpeg", "decoder.cuda.h264"]},
//     "disabled": {"h264": ["decoder.cuda.h264"]}
//   }
//
//   const Settings settings = SettingsFromJson(text, "in.json");
//   std::cout << SettingsToJson(settings, "policy.settings");
//
// "order" maps a codec id to its custom trial order, "disabled" a codec id to
// the names switched off for it. Both keys are optional on input, a missing
// one meaning no entries; output always has both, codec ids ascending,
// disabled names ascending, each once. An empty "disabled" list is the same
// as none, since a settings file does not keep it; an empty "order" list is a
// custom order that hides the default.
#ifndef ZELTRA_TOOLS_POLICY_SETTINGSJSON_H
#define ZELTRA_TOOLS_POLICY_SETTINGSJSON_H

#include <string>
#include <vector>

#include "Settings.h"

namespace Zeltra {
namespace PolicyTool {

// The JSON document for `settings`, indented, ending in a newline. Throws
// Failure naming `sourceName` when a codec id or name is not valid UTF-8,
// which JSON cannot carry.
std::string SettingsToJson(const Tools::Settings& settings, const std::string& sourceName);

// Throws the Failure of SettingsToJson, naming `file` ("FILE: would hold a
// codec id or name that is not valid UTF-8, ..."), when `codecId` or one of
// `names` is not valid UTF-8: the edits refuse what export could not write.
void RequireJsonText(const std::string& file, const std::string& codecId,
                     const std::vector<std::string>& names);

// The settings that the JSON document `text` describes. Throws Failure with
// one line naming `sourceName` and either the line and column of malformed
// JSON or, as a JSON pointer, the place that has the wrong shape: a value of
// the wrong type, an unknown key, a key given twice.
Tools::Settings SettingsFromJson(const std::string& text, const std::string& sourceName);

}  // namespace PolicyTool
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_POLICY_SETTINGSJSON_H

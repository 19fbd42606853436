// The implementation names that both programs know: those that the format
// configuration defines (conf/KnownFormatNames.h) and those that the media
// host's naming rule gives the codecs the configuration has no name for,
//
//   KIND.FAMILY.CODEC_ID       such as decoder.qsv.h264, encoder.libaom.av1
//
// KIND is decoder or encoder; FAMILY the outside library or hardware family
// of the codec and CODEC_ID libavcodec's codec name, each one or more of
// a-z, 0-9 and '_'. FAMILY is never ffmpeg: FFmpeg's own codecs are
// decoder.ffmpeg and encoder.ffmpeg. The rule is checked by form alone, so
// that zeltra-policy knows the names of every machine's media host without
// asking a libavcodec.
//
//   RuleName("decoder", "qsv", "h264");      // "decoder.qsv.h264"
//   IsKnownImplementationName("decoder.qsv.h264");  // true
//   IsKnownImplementationName("decoder.qsv");       // false: warned of
#ifndef ZELTRA_TOOLS_COMMON_IMPLEMENTATIONNAMES_H
#define ZELTRA_TOOLS_COMMON_IMPLEMENTATIONNAMES_H

#include <string>

namespace Zeltra {
namespace Tools {

// The name of the rule for a codec of `family` with the codec id `codecId`,
// used as a `kind` ("decoder" or "encoder").
std::string RuleName(const std::string& kind, const std::string& family,
                     const std::string& codecId);

// Whether `name` has the rule's form.
bool FollowsNamingRule(const std::string& name);

// Whether `name` is a name of the format configuration or of the rule.
bool IsKnownImplementationName(const std::string& name);

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_IMPLEMENTATIONNAMES_H

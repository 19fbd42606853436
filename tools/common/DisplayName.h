// How the messages and readable outputs of both programs show text that
// comes from outside: codec ids, implementation names, file names.
//
//   DisplayName("decoder.ffmpeg");        // decoder.ffmpeg
//   DisplayName("");                      // ""
//   DisplayName("two words");             // "two words"
//   EscapeControlCharacters("a\nb.mkv");  // a\nb.mkv, with a backslash and an n
//
// Names are free strings. One that is empty or holds a blank, a control
// character, a quote, a backslash or one of the separators ',' and ':' is
// shown as a JSON string, so that every list stays on one line and can be
// read back unambiguously; any other is shown as it is.
//
// Every line that either program writes to standard error goes through
// EscapeControlCharacters, so that no name or path can break a message in
// two or steer the terminal: a control character (U+0000 to U+001F and
// U+007F) is written as JSON writes it, \b \t \n \f \r or \u00XX. Other
// bytes, also those that are not UTF-8, are kept.
#ifndef ZELTRA_TOOLS_COMMON_DISPLAYNAME_H
#define ZELTRA_TOOLS_COMMON_DISPLAYNAME_H

#include <string>
#include <string_view>
#include <vector>

namespace Zeltra {
namespace Tools {

std::string DisplayName(const std::string& name);

// The names shown and joined by ", ", or `whenEmpty` for no names.
std::string DisplayNames(const std::vector<std::string>& names, const std::string& whenEmpty);

// `text` with its control characters escaped, for a message of one line.
std::string EscapeControlCharacters(std::string_view text);

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_DISPLAYNAME_H

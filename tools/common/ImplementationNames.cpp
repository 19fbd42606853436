/*
 * Builds and recognises three-part implementation names. The check splits a name at its first two
 * dots and tests each part, while the lookup asks the configuration's names first and then falls
 * back to the form.
 */
#include "ImplementationNames.h"

#include <algorithm>

#include <conf/KnownFormatNames.h>

namespace Zeltra {
namespace Tools {
namespace {

// One part of a name: one or more of a-z, 0-9 and '_'.
bool IsPart(const std::string& text, std::size_t from, std::size_t to) {
  // The from < to test refuses empty parts, as in "decoder..h264".
  return from < to && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                                  text.begin() + static_cast<std::ptrdiff_t>(to), [](char c) {
                                    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                           c == '_';
                                  });
}

}  // namespace

std::string RuleName(const std::string& kind, const std::string& family,
                     const std::string& codecId) {
  return kind + "." + family + "." + codecId;
}

bool FollowsNamingRule(const std::string& name) {
  const std::size_t first = name.find('.');
  if (first == std::string::npos) {
    return false;
  }
  const std::string kind = name.substr(0, first);
  if (kind != "decoder" && kind != "encoder") {
    return false;
  }
  // For decoder.qsv.h264 the dots are at 7 and 11, leaving qsv and h264.
  const std::size_t second = name.find('.', first + 1);
  if (second == std::string::npos) {
    return false;
  }
  // A third dot would fall in the last part, where IsPart refuses it. Only the exact family ffmpeg
  // is excluded; ffmpeg2 passes.
  return IsPart(name, first + 1, second) && IsPart(name, second + 1, name.size()) &&
         name.compare(first + 1, second - first - 1, "ffmpeg") != 0;
}

bool IsKnownImplementationName(const std::string& name) {
  return Conf::IsKnownImplementationName(name) || FollowsNamingRule(name);
}

}  // namespace Tools
}  // namespace Zeltra

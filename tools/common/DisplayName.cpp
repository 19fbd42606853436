/*
 * Turns text from outside into something that fits on one line. DisplayName quotes a single name
 * only when it needs it, and DisplayNames builds lists from it. EscapeControlCharacters works
 * separately, byte by byte, and adds no quotes.
 */
#include "DisplayName.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace Zeltra {
namespace Tools {

std::string DisplayName(const std::string& name) {
  // The empty name counts as not plain, so it comes out as a visible pair of quotes.
  const bool plain = !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7F || c == '"' || c == ',' || c == ':' || c == '\\';
  });
  if (plain) {
    return name;
  }
  // Bytes that are not UTF-8 are shown as the replacement character: the
  // readable form is for people; export keeps every byte or refuses.
  return nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string DisplayNames(const std::vector<std::string>& names, const std::string& whenEmpty) {
  if (names.empty()) {
    return whenEmpty;
  }
  std::string joined;
  for (const std::string& name : names) {
    // An empty name still adds its quotes, so joined is empty only before the first name.
    joined += (joined.empty() ? "" : ", ") + DisplayName(name);
  }
  return joined;
}

std::string EscapeControlCharacters(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and wrongly fall below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    switch (c) {
      case '\b':
        shown += "\\b";
        break;
      case '\t':
        shown += "\\t";
        break;
      case '\n':
        shown += "\\n";
        break;
      case '\f':
        shown += "\\f";
        break;
      case '\r':
        shown += "\\r";
        break;
      default: {
        constexpr std::string_view kHex = "0123456789abcdef";
        shown += "\\u00";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0xF];
      }
    }
  }
  return shown;
}

}  // namespace Tools
}  // namespace Zeltra

/*
 * Parses command line numbers by their digits and wraps the parsers as CLI11 validators. Each
 * parser checks the form first, then converts, then checks the range, and returns nullopt for a
 * failure at any step. The validators turn that nullopt into a message that quotes the text and
 * gives the range.
 */
#include "NumberOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Zeltra {
namespace Tools {
namespace {

// A number longer than this is out of every range; the message shows no
// more of it.
constexpr std::size_t kLongestShown = 24;

// std::isdigit is undefined for negative values other than EOF, hence the cast.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool AllDigits(const std::string& text, std::size_t from, std::size_t to) {
  return from < to && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                                  text.begin() + static_cast<std::ptrdiff_t>(to), IsDigit);
}

// `text` for the message, quoted, cut short when it is long.
std::string Shown(const std::string& text) {
  return "'" + (text.size() <= kLongestShown ? text : text.substr(0, kLongestShown) + "...") + "'";
}

}  // namespace

// Both bounds are inclusive. A lone "-" has no digits after the sign and is refused.
std::optional<std::int64_t> ParseWholeNumber(const std::string& text, std::int64_t lowest,
                                             std::int64_t highest) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t first = negative ? 1 : 0;
  if (!AllDigits(text, first, text.size())) {
    return std::nullopt;
  }
  // Leading zeros change nothing. 18 digits cannot overflow; the options'
  // ranges end far below the numbers of more.
  const std::size_t significant = std::min(text.find_first_not_of('0', first), text.size());
  if (text.size() - significant > 18) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (std::size_t index = significant; index < text.size(); ++index) {
    value = value * 10 + (text[index] - '0');
  }
  value = negative ? -value : value;
  if (value < lowest || value > highest) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> ParseSeconds(const std::string& text, double highest) {
  // Without a point the whole text must be digits. With one, both sides need a digit, so "5." and
  // ".5" are refused.
  const std::size_t point = std::min(text.find('.'), text.size());
  const bool valid = AllDigits(text, 0, point) &&
                     (point == text.size() || AllDigits(text, point + 1, text.size()));
  if (!valid || text.size() > kLongestShown) {
    return std::nullopt;
  }
  const double seconds = std::strtod(text.c_str(), nullptr);
  if (seconds > highest) {
    return std::nullopt;
  }
  return seconds;
}

CLI::Validator WholeNumber(std::int64_t lowest, std::int64_t highest) {
  CLI::Validator validator(
      [lowest, highest](std::string& text) {
        const std::optional<std::int64_t> value = ParseWholeNumber(text, lowest, highest);
        if (!value) {
          return Shown(text) + " is not a whole number from " + std::to_string(lowest) + " to " +
                 std::to_string(highest);
        }
        // The option receives the rewritten text, so "010" arrives as "10".
        text = std::to_string(*value);
        return std::string();
      },
      std::to_string(lowest) + " to " + std::to_string(highest));
  return validator;
}

CLI::Validator Seconds(std::int64_t highest) {
  CLI::Validator validator(
      [highest](std::string& text) {
        if (!ParseSeconds(text, static_cast<double>(highest))) {
          return Shown(text) + " is not a number of seconds from 0 to " + std::to_string(highest);
        }
        // CLI11 takes an empty string as success and any other as the error message.
        return std::string();
      },
      "");
  return validator;
}

}  // namespace Tools
}  // namespace Zeltra

// The one rule for the numbers of both programs' command lines: decimal,
// whatever their form, and a bad one named with its option and the range
// that the option accepts.
//
//   command.add_option("--threads", threads, "...")
//       ->transform(WholeNumber(0, 256));
//   // --threads 010: 10; --threads 0x10, abc, -1 or 257:
//   // "--threads: '0x10' is not a whole number from 0 to 256"
//
// A whole number is an optional '-' and decimal digits; leading zeros are
// allowed and change nothing (010 is ten). Seconds are decimal digits with
// an optional fraction (2.5), at most 24 characters. Signs, blanks, exponents, hexadecimal and
// words such as inf are refused. The validators hand the option the number
// in its plain decimal form, so CLI11's own reading, which takes a leading
// 0 for octal, never sees a leading zero.
#ifndef ZELTRA_TOOLS_COMMON_NUMBEROPTIONS_H
#define ZELTRA_TOOLS_COMMON_NUMBEROPTIONS_H

#include <cstdint>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace Zeltra {
namespace Tools {

// The whole number that `text` writes, if it is one from `lowest` to
// `highest`.
std::optional<std::int64_t> ParseWholeNumber(const std::string& text, std::int64_t lowest,
                                             std::int64_t highest);

// The seconds that `text` writes, if they are from 0 to `highest`.
std::optional<double> ParseSeconds(const std::string& text, double highest);

// For Option::transform: accepts whole numbers from `lowest` to `highest`;
// the help shows the range as "LOWEST to HIGHEST".
CLI::Validator WholeNumber(std::int64_t lowest, std::int64_t highest);

// For Option::transform: accepts seconds from 0 to `highest`, a whole number.
CLI::Validator Seconds(std::int64_t highest);

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_NUMBEROPTIONS_H

// Inputs that fill the programs' limits with one adversarial shape each, for
// the input-limits benchmark and the fuzzer's seeds at the settings limit.
//
//   for (const SettingsShape& shape : kSettingsShapes) {
//     const std::string bytes = SettingsAtTheLimit(shape, /*descending=*/true);
//   }
//
// A settings file is written as a property tree with its entries in the
// order asked for, which no policy's Serialize writes (it sorts them), so
// that the readers meet every order.
#ifndef ZELTRA_BENCH_LIMITINPUTS_H
#define ZELTRA_BENCH_LIMITINPUTS_H

#include <cstddef>
#include <string>

namespace Zeltra {
namespace Bench {

// The programs' limits (tools/zeltra-policy/InputLimits.h).
constexpr std::size_t kSettingsLimit = std::size_t{1} << 20;
constexpr std::size_t kJsonLimit = std::size_t{8} << 20;

// One way to fill a settings file: entries in one group.
struct SettingsShape {
  const char* name;
  const char* group;     // "Order" or "Disabled"
  bool manyCodecIds;     // one name under each of many codec ids
  bool oneNameRepeated;  // the same name again and again in one order
};

inline constexpr SettingsShape kSettingsShapes[] = {
    {"disabled names of one codec id", "Disabled", false, false},
    {"codec ids with one disabled name", "Disabled", true, false},
    {"order names of one codec id", "Order", false, false},
    {"codec ids with an order of one", "Order", true, false},
    {"one name repeated in an order", "Order", false, true},
};

// The bytes of a settings file of `shape` with `count` entries.
std::string SettingsBytes(const SettingsShape& shape, std::size_t count, bool descending);

// The largest settings file of `shape` within the settings-file limit.
std::string SettingsAtTheLimit(const SettingsShape& shape, bool descending);

// JSON documents at the JSON limit of what a settings file does not hold:
// empty lists, a name given again and again, nesting.
std::string JsonOfEmptyDisabledLists();
std::string JsonOfOneDisabledNameRepeated();
std::string JsonOfDeepNesting();

}  // namespace Bench
}  // namespace Zeltra

#endif  // ZELTRA_BENCH_LIMITINPUTS_H

/*
 * Writes a byte count as whole MiB when it divides evenly, otherwise as bytes: 1048577 gives
 * "1048577 bytes".
 */
#include "InputLimits.h"

namespace Zeltra {
namespace Tools {

std::string LimitText(std::size_t bytes) {
  constexpr std::size_t kMebibyte = std::size_t{1} << 20;
  return bytes % kMebibyte == 0 ? std::to_string(bytes / kMebibyte) + " MiB"
                                : std::to_string(bytes) + " bytes";
}

}  // namespace Tools
}  // namespace Zeltra

/*
 * Turns numbers into report text: 0.4 with 3 decimals gives "0.400", and a count brings its noun,
 * singular for 1 alone.
 */
#include "JobLog.h"

#include <iomanip>
#include <sstream>

namespace Zeltra {
namespace MediaHost {

std::string Fixed(double value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

std::string CountAttempts(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " attempt" : " attempts");
}

}  // namespace MediaHost
}  // namespace Zeltra

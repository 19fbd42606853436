#include "Stopwatch.h"

#include <chrono>

#ifdef ZELTRA_MEDIA_HOST_TEST_CLOCK
#include <cstdint>
#include <cstdlib>
#endif

namespace Zeltra {
namespace MediaHost {
namespace {

#ifdef ZELTRA_MEDIA_HOST_TEST_CLOCK
// The step of the test clock in whole milliseconds, 1 to 1000, or 0 when
// the variable is unset or not such a number: the steady clock then.
std::int64_t TestClockStepMs() noexcept {
  const char* value = std::getenv("ZELTRA_MEDIA_HOST_TEST_CLOCK_STEP_MS");
  if (value == nullptr || *value == '\0') {
    return 0;
  }
  char* end = nullptr;
  const long step = std::strtol(value, &end, 10);
  return *end == '\0' && step >= 1 && step <= 1000 ? step : 0;
}
#endif

}  // namespace

double SteadyClockMs() noexcept {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double ClockMs() noexcept {
#ifdef ZELTRA_MEDIA_HOST_TEST_CLOCK
  // Each thread counts its own readings, so that a thread of its own (such
  // as StartCheck's) does not make the main thread's times depend on how
  // the two interleave; a stopwatch is started and read on one thread.
  static const std::int64_t step = TestClockStepMs();
  static thread_local std::int64_t readings = 0;
  if (step > 0) {
    return static_cast<double>(step * readings++);
  }
#endif
  return SteadyClockMs();
}

}  // namespace MediaHost
}  // namespace Zeltra

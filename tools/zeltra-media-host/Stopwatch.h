// Stopwatch: milliseconds on the steady clock since it was started.
//
//   Stopwatch watch;
//   Work();
//   const double ms = watch.ElapsedMs();
#ifndef ZELTRA_MEDIA_HOST_STOPWATCH_H
#define ZELTRA_MEDIA_HOST_STOPWATCH_H

#include <chrono>

namespace Zeltra {
namespace MediaHost {

class Stopwatch {
 public:
  Stopwatch() noexcept : m_start(std::chrono::steady_clock::now()) {}

  double ElapsedMs() const noexcept {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point m_start;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_STOPWATCH_H

// Stopwatch: milliseconds on the steady clock since it was started.
//
//   Stopwatch watch;
//   Work();
//   const double ms = watch.ElapsedMs();
//
// A build with the tests (ZELTRA_POLICY_BUILD_TESTS) reads the environment
// variable ZELTRA_MEDIA_HOST_TEST_CLOCK_STEP_MS: set to a number of
// milliseconds, the clock starts at zero and every reading of it moves it on
// by that step (each thread's clock apart), so that the times in a report
// are the same on every run and the transcripts hold them exactly. Other
// builds never read it. What decides what the program does (a watchdog's
// deadline) times itself on DeadlineWatch, which always reads the steady
// clock, so that the tests' clock changes the reported times alone.
#ifndef ZELTRA_MEDIA_HOST_STOPWATCH_H
#define ZELTRA_MEDIA_HOST_STOPWATCH_H

namespace Zeltra {
namespace MediaHost {

// The clock's reading in milliseconds from an arbitrary start.
double ClockMs() noexcept;

// The steady clock's, whatever the tests set.
double SteadyClockMs() noexcept;

class Stopwatch {
 public:
  Stopwatch() noexcept : m_startMs(ClockMs()) {}

  double ElapsedMs() const noexcept { return ClockMs() - m_startMs; }

 private:
  double m_startMs;
};

// Milliseconds on the steady clock since it was started, for deadlines.
class DeadlineWatch {
 public:
  DeadlineWatch() noexcept : m_startMs(SteadyClockMs()) {}

  double ElapsedMs() const noexcept { return SteadyClockMs() - m_startMs; }

 private:
  double m_startMs;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_STOPWATCH_H

// Progress: frames done and frames per second on standard error, for work
// that lasts longer than a moment, and only when standard error is a
// terminal (never in a log or a test). With the frames expected, also the
// share done and the time left.
//
//   Progress progress("clip.mkv: decoding");
//   for (...) progress.Update(++frames);
//   // the destructor clears the line
#ifndef ZELTRA_MEDIA_HOST_PROGRESS_H
#define ZELTRA_MEDIA_HOST_PROGRESS_H

#include <cstdint>
#include <string>

#include "Stopwatch.h"

namespace Zeltra {
namespace MediaHost {

class Progress {
 public:
  // `expectedFrames` 0: not known.
  explicit Progress(const std::string& label, std::int64_t expectedFrames = 0);
  ~Progress();

  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Shows `frames` when the work has lasted half a second, then at most
  // five times a second.
  void Update(std::int64_t frames);

 private:
  std::string m_label;
  std::int64_t m_expected;
  bool m_enabled;
  bool m_shown = false;
  Stopwatch m_watch;
  double m_lastShownMs = 0;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_PROGRESS_H

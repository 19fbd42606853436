// Progress: frames done and frames per second on standard error, for work
// that lasts longer than a moment, and only when standard error is a
// terminal (never in a log or a test).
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
  explicit Progress(std::string label);
  ~Progress();

  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Shows `frames` when the work has lasted half a second, then at most
  // five times a second.
  void Update(std::int64_t frames);

 private:
  std::string m_label;
  bool m_enabled;
  bool m_shown = false;
  Stopwatch m_watch;
  double m_lastShownMs = 0;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_PROGRESS_H

// FailureInjection: makes an implementation fail on purpose, as a real one
// would, so that operators can rehearse a fallback and tests can prove it.
//
//   FailureInjections injections;
//   std::string problem = injections.Add("decoder.ffmpeg@frame=250");
//   if (!problem.empty()) { usage error }
//   if (injections.FailsAtOpen("decoder.ffmpeg")) { ... }
//
// "NAME@open" fails the implementation's open; "NAME@frame=N" fails it when
// it would deliver the stream's frame N (counted from 0), which it then
// does not deliver. NAME is the text before the first '@'; N has at most
// 15 decimal digits; the whole text at most kLongestText bytes.
//
// ":HOW" after either says how it fails: "fail" (the default) is a failure
// that the implementation reports; the others happen inside the worker
// process of an isolated decoder: "crash" (SIGSEGV), "abort", "exit" (with
// status 3), "hang" (it blocks for ever), "spin" (a busy loop for ever) and
// "slow=MS" (every frame from there on is MS milliseconds late, and frame N
// is delivered), MS from 1 to kSlowestMs. "NAME@frame=N:garble" makes a
// decoder lie instead: from frame N on its frames come out with their
// chroma planes zeroed, as a green picture does, and it reports no failure.
// ":threaded" fails, instead of the implementation's one-thread trial, the
// decoder of it opened on more threads beside the trial after its first
// frame: at its open, or as it gives frame N while it catches up with the
// trial (a reported failure); the trial goes on serving. Neither is for an
// encoder (a name beginning "encoder."): given one, Add refuses it.
#ifndef ZELTRA_MEDIA_HOST_FAILUREINJECTION_H
#define ZELTRA_MEDIA_HOST_FAILUREINJECTION_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "WorkerProtocol.h"

namespace Zeltra {
namespace MediaHost {

class FailureInjections {
 public:
  static constexpr std::int64_t kNoFrame = -1;
  static constexpr std::size_t kLongestText = 4096;
  static constexpr int kSlowestMs = 600000;

  struct Injection {
    bool m_atOpen = false;
    std::int64_t m_frame = kNoFrame;           // when not at the open
    WorkerFault m_fault = WorkerFault::kNone;  // kNone: a reported failure
    int m_ms = 0;                              // kSlow's
    bool m_garble = false;                     // frames garbled from m_frame on, no failure
    bool m_threaded = false;                   // of the decoder opened beside the trial
  };

  // Adds one "NAME@open" or "NAME@frame=N"; returns what is wrong with it,
  // or an empty string.
  std::string Add(const std::string& text);

  // The names given a failure, ascending.
  std::vector<std::string> Names() const;

  // A reported failure ("fail") of `name` at its open, or at a frame.
  bool FailsAtOpen(const std::string& name) const;
  // The frame at which `name` fails so, or kNoFrame.
  std::int64_t FailingFrame(const std::string& name) const;
  // A failure of the decoder of `name` opened on more threads beside its
  // trial: at its open, or the frame at which it fails (else kNoFrame).
  bool ThreadedFailsAtOpen(const std::string& name) const;
  std::int64_t ThreadedFailingFrame(const std::string& name) const;
  // The frame from which `name` garbles its frames, or kNoFrame.
  std::int64_t GarblingFrame(const std::string& name) const;
  // What is injected into `name`, of any HOW; null when nothing is.
  const Injection* Find(const std::string& name) const;
  // The names whose HOW needs a worker process, ascending.
  std::vector<std::string> NamesNeedingWorker() const;
  bool Empty() const noexcept { return m_failures.empty(); }

 private:
  std::map<std::string, Injection> m_failures;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_FAILUREINJECTION_H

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
// does not deliver. "NAME@frame=N:garble" makes a decoder lie instead: from
// frame N on its frames come out with their chroma planes zeroed, as a
// green picture does, and it reports no failure. NAME is the text before
// the first '@'; N has at most 15 decimal digits; the whole text at most
// kLongestText bytes.
#ifndef ZELTRA_MEDIA_HOST_FAILUREINJECTION_H
#define ZELTRA_MEDIA_HOST_FAILUREINJECTION_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zeltra {
namespace MediaHost {

class FailureInjections {
 public:
  static constexpr std::int64_t kNoFrame = -1;
  static constexpr std::size_t kLongestText = 4096;

  // Adds one "NAME@open", "NAME@frame=N" or "NAME@frame=N:garble"; returns
  // what is wrong with it, or an empty string.
  std::string Add(const std::string& text);

  // The names given a failure, ascending.
  std::vector<std::string> Names() const;

  bool FailsAtOpen(const std::string& name) const;
  // The frame at which `name` fails, or kNoFrame.
  std::int64_t FailingFrame(const std::string& name) const;
  // The frame from which `name` garbles its frames, or kNoFrame.
  std::int64_t GarblingFrame(const std::string& name) const;
  bool Empty() const noexcept { return m_failures.empty(); }

 private:
  // Per implementation name: kAtOpen or the frame number, and whether the
  // frames are garbled from there instead.
  static constexpr std::int64_t kAtOpen = -2;
  struct Failure {
    std::int64_t m_where;
    bool m_garble;
  };
  std::map<std::string, Failure> m_failures;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_FAILUREINJECTION_H

// TestPatternSource: a number of frames of the test pattern, as a
// FrameSource. Any frame can be made again, so nothing is kept.
#ifndef ZELTRA_MEDIA_HOST_TESTPATTERNSOURCE_H
#define ZELTRA_MEDIA_HOST_TESTPATTERNSOURCE_H

#include <cstdint>

#include "FrameSource.h"
#include "TestPattern.h"

namespace Zeltra {
namespace MediaHost {

class TestPatternSource final : public FrameSource {
 public:
  TestPatternSource(int width, int height, AVRational frameRate, std::int64_t frames)
      : m_pattern(width, height),
        m_shape{width, height, AV_PIX_FMT_YUV420P, frameRate, {}},
        m_frames(frames) {}

  FrameShape Shape() const override { return m_shape; }
  FramePtr Next() override { return m_next < m_frames ? m_pattern.Frame(m_next++) : nullptr; }
  void Rewind() override { m_next = 0; }
  void StopKeeping() noexcept override {}
  void NextPass() override { m_next = 0; }
  bool ReadsAgain() const noexcept override { return true; }

 private:
  TestPattern m_pattern;
  FrameShape m_shape;
  std::int64_t m_frames;
  std::int64_t m_next = 0;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_TESTPATTERNSOURCE_H

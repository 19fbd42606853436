// TestPattern: the frames the encode mode feeds its encoder, a moving
// picture made by the program itself, so that no input file is needed.
//
//   TestPattern pattern(320, 240);
//   FramePtr frame = pattern.Frame(7);  // YUV 4:2:0, pts 7
//
// Diagonal stripes drift across a colour gradient that shifts over time and
// a bright square crosses the picture, so that every frame differs from the
// previous one and the encoder has motion to predict.
#ifndef ZELTRA_MEDIA_HOST_TESTPATTERN_H
#define ZELTRA_MEDIA_HOST_TESTPATTERN_H

#include <cstdint>

#include "FfmpegHandles.h"

namespace Zeltra {
namespace MediaHost {

class TestPattern {
 public:
  // `width` and `height` are even and positive.
  TestPattern(int width, int height) noexcept : m_width(width), m_height(height) {}

  // Frame `index` in AV_PIX_FMT_YUV420P with its pts set to `index`.
  // Throws std::bad_alloc when there is no memory for it.
  FramePtr Frame(std::int64_t index) const;

 private:
  int m_width;
  int m_height;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_TESTPATTERN_H

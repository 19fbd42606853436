// TestPattern: the frames the encode mode feeds its encoder, a moving
// picture made by the program itself, so that no input file is needed.
//
//   TestPattern pattern(320, 240);
//   FramePtr frame = pattern.Frame(7);  // YUV 4:2:0, pts 7
//
// Diagonal stripes drift across a colour gradient that shifts over time and
// a bright square crosses the picture, so that every frame differs from the
// previous one and the encoder has motion to predict. The same index gives
// the same picture, in every pattern of that size.
//
// Making a frame is cheap, so that the thread feeding the encoder does not
// hold it up: every row is a copy (the luma rows repeat with the stripes'
// period and are made once; the U rows of a frame are all alike), and the
// frames' buffers come from a pool. A buffer goes back to the pool when the last
// reference to it goes, the encoder's included, so a picture is never drawn
// into a buffer that an encoder still reads.
#ifndef ZELTRA_MEDIA_HOST_TESTPATTERN_H
#define ZELTRA_MEDIA_HOST_TESTPATTERN_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FfmpegHandles.h"

namespace Zeltra {
namespace MediaHost {

class TestPattern {
 public:
  // `width` and `height` are even and positive. Throws std::bad_alloc.
  TestPattern(int width, int height);

  // Frame `index` in AV_PIX_FMT_YUV420P with its pts set to `index`.
  // Throws std::bad_alloc when there is no memory for it.
  FramePtr Frame(std::int64_t index);

 private:
  void DrawLuma(AVFrame& frame, std::int64_t index) const;
  void DrawChroma(AVFrame& frame, std::int64_t index) const;
  const std::uint8_t* LumaRow(int phase) const;
  std::uint8_t* LumaRow(int phase);

  int m_width;
  int m_height;
  int m_linesizes[4] = {};
  std::ptrdiff_t m_planeOffsets[3] = {};
  BufferPoolPtr m_pool;
  // Row `phase` is the luma of a row whose (y + 2 * index) modulo the
  // stripes' period is `phase`, without the square; width bytes each.
  std::vector<std::uint8_t> m_lumaRows;
  std::vector<std::uint8_t> m_blueRow;  // the U row at index 0
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_TESTPATTERN_H

#include "TestPattern.h"

#include <algorithm>
#include <cstddef>
#include <new>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

std::uint8_t Byte(std::int64_t value) { return static_cast<std::uint8_t>(value & 0xff); }

}  // namespace

FramePtr TestPattern::Frame(std::int64_t index) const {
  FramePtr frame = AllocateFrame();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = m_width;
  frame->height = m_height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    throw std::bad_alloc();
  }
  frame->pts = index;

  const int squareSize = std::max(1, std::min(m_width, m_height) / 4);
  const int squareX = static_cast<int>((index * 4) % (m_width - squareSize + 1));
  const int squareY = m_height / 2 - squareSize / 2;
  for (int y = 0; y < m_height; ++y) {
    std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
    for (int x = 0; x < m_width; ++x) {
      const bool inSquare =
          x >= squareX && x < squareX + squareSize && y >= squareY && y < squareY + squareSize;
      const bool stripe = ((x + y + index * 2) / 16) % 2 == 0;
      row[x] = inSquare ? 235 : Byte(40 + (x * 160) / m_width + (stripe ? 24 : 0));
    }
  }
  for (int plane = 1; plane <= 2; ++plane) {
    for (int y = 0; y < m_height / 2; ++y) {
      std::uint8_t* row =
          frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
      for (int x = 0; x < m_width / 2; ++x) {
        const int along = plane == 1 ? (x * 128) / (m_width / 2) : (y * 128) / (m_height / 2);
        row[x] = Byte(64 + along + index);
      }
    }
  }
  return frame;
}

}  // namespace MediaHost
}  // namespace Zeltra

#include "TestPattern.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixfmt.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// Stripes are this many pixels wide; a light and a dark one make a period.
constexpr int kStripeWidth = 16;
constexpr int kStripePeriod = 2 * kStripeWidth;
// How much brighter a light stripe is than the gradient under it.
constexpr int kStripeLift = 24;
constexpr std::uint8_t kSquareLuma = 235;
// Rows start on this many bytes, as SIMD code in the encoders likes them.
constexpr int kRowAlignment = 64;

// The low byte of `value`: the colours cycle as the index grows.
std::uint8_t Byte(std::int64_t value) { return static_cast<std::uint8_t>(value & 0xff); }

std::uint8_t* Row(const AVFrame& frame, int plane, int y) {
  return frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
}

}  // namespace

TestPattern::TestPattern(int width, int height)
    : m_width(width),
      m_height(height),
      m_lumaRows(static_cast<std::size_t>(kStripePeriod) * static_cast<std::size_t>(width)),
      m_blueRow(static_cast<std::size_t>(width / 2)) {
  const int alignedWidth = (width + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  if (av_image_fill_linesizes(m_linesizes, AV_PIX_FMT_YUV420P, alignedWidth) < 0) {
    throw std::bad_alloc();
  }
  const std::ptrdiff_t lumaBytes = static_cast<std::ptrdiff_t>(m_linesizes[0]) * height;
  const std::ptrdiff_t chromaBytes = static_cast<std::ptrdiff_t>(m_linesizes[1]) * (height / 2);
  m_planeOffsets[1] = lumaBytes;
  m_planeOffsets[2] = lumaBytes + chromaBytes;
  // Zeroed once, so that the padding of the rows that no picture covers is
  // defined for the encoders' wide loads.
  m_pool.reset(av_buffer_pool_init(
      static_cast<std::size_t>(lumaBytes + 2 * chromaBytes + AV_INPUT_BUFFER_PADDING_SIZE),
      av_buffer_allocz));
  if (!m_pool) {
    throw std::bad_alloc();
  }

  // A gradient from left to right, lifted where (x + phase) / kStripeWidth
  // is even.
  for (int phase = 0; phase < kStripePeriod; ++phase) {
    std::uint8_t* row = LumaRow(phase);
    for (int x = 0; x < width; ++x) {
      const bool light = ((x + phase) / kStripeWidth) % 2 == 0;
      row[x] = Byte(40 + (x * 160) / width + (light ? kStripeLift : 0));
    }
  }
  for (int x = 0; x < width / 2; ++x) {
    m_blueRow[static_cast<std::size_t>(x)] = Byte(64 + (x * 128) / (width / 2));
  }
}

FramePtr TestPattern::Frame(std::int64_t index) {
  FramePtr frame = AllocateFrame();
  frame->buf[0] = av_buffer_pool_get(m_pool.get());
  if (frame->buf[0] == nullptr) {
    throw std::bad_alloc();
  }
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = m_width;
  frame->height = m_height;
  frame->pts = index;
  for (int plane = 0; plane < 3; ++plane) {
    frame->data[plane] = frame->buf[0]->data + m_planeOffsets[plane];
    frame->linesize[plane] = m_linesizes[plane];
  }
  DrawLuma(*frame, index);
  DrawChroma(*frame, index);
  return frame;
}

// The stripes run diagonally and drift two pixels a frame; the square
// moves four.
void TestPattern::DrawLuma(AVFrame& frame, std::int64_t index) const {
  const auto width = static_cast<std::size_t>(m_width);
  for (int y = 0; y < m_height; ++y) {
    std::memcpy(Row(frame, 0, y), LumaRow(static_cast<int>((y + 2 * index) % kStripePeriod)),
                width);
  }
  const int squareSize = std::max(1, std::min(m_width, m_height) / 4);
  const auto squareX = static_cast<std::ptrdiff_t>((index * 4) % (m_width - squareSize + 1));
  const int squareY = m_height / 2 - squareSize / 2;
  for (int y = squareY; y < squareY + squareSize; ++y) {
    std::memset(Row(frame, 0, y) + squareX, kSquareLuma, static_cast<std::size_t>(squareSize));
  }
}

// U grows to the right, V downwards, and both with the index.
void TestPattern::DrawChroma(AVFrame& frame, std::int64_t index) const {
  const std::uint8_t shift = Byte(index);
  const auto width = static_cast<std::size_t>(m_width / 2);
  std::uint8_t* firstBlueRow = Row(frame, 1, 0);
  std::transform(m_blueRow.begin(), m_blueRow.end(), firstBlueRow,
                 [shift](std::uint8_t value) { return static_cast<std::uint8_t>(value + shift); });
  for (int y = 0; y < m_height / 2; ++y) {
    if (y > 0) {
      std::memcpy(Row(frame, 1, y), firstBlueRow, width);
    }
    std::memset(Row(frame, 2, y), Byte(64 + (y * 128) / (m_height / 2) + index), width);
  }
}

const std::uint8_t* TestPattern::LumaRow(int phase) const {
  return m_lumaRows.data() + static_cast<std::ptrdiff_t>(phase) * m_width;
}

std::uint8_t* TestPattern::LumaRow(int phase) {
  return m_lumaRows.data() + static_cast<std::ptrdiff_t>(phase) * m_width;
}

}  // namespace MediaHost
}  // namespace Zeltra

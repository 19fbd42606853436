// The encode test pattern draws into frames of a pool: a reused buffer
// must show the new picture whole, and a frame still held must keep its own.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "TestPattern.h"

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 144;

// The visible bytes of the frame's three planes.
std::vector<std::uint8_t> Picture(const AVFrame& frame) {
  std::vector<std::uint8_t> bytes;
  for (int plane = 0; plane < 3; ++plane) {
    const int width = plane == 0 ? frame.width : frame.width / 2;
    const int height = plane == 0 ? frame.height : frame.height / 2;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row =
          frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
      bytes.insert(bytes.end(), row, row + width);
    }
  }
  return bytes;
}

std::vector<std::uint8_t> FreshPicture(std::int64_t index) {
  TestPattern pattern(kWidth, kHeight);
  return Picture(*pattern.Frame(index));
}

TEST(TestPattern, ReusedBuffersShowTheWholeNewPicture) {
  TestPattern pattern(kWidth, kHeight);
  for (std::int64_t index = 0; index < 40; ++index) {
    const FramePtr frame = pattern.Frame(index);  // released at once: the next reuses it
    ASSERT_EQ(frame->pts, index);
    ASSERT_EQ(Picture(*frame), FreshPicture(index)) << "frame " << index;
  }
}

TEST(TestPattern, HeldFramesKeepTheirPicture) {
  TestPattern pattern(kWidth, kHeight);
  std::vector<FramePtr> held;
  for (std::int64_t index = 0; index < 8; ++index) {
    held.push_back(pattern.Frame(index));
  }
  for (std::int64_t index = 0; index < 8; ++index) {
    EXPECT_EQ(Picture(*held[static_cast<std::size_t>(index)]), FreshPicture(index)) << index;
  }
}

TEST(TestPattern, EveryFrameDiffersFromTheOneBefore) {
  for (std::int64_t index = 1; index < 300; index += 37) {
    EXPECT_NE(FreshPicture(index), FreshPicture(index - 1)) << index;
  }
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

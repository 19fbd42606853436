// Pictures turned upright as their stream's display matrix says: each turn
// or flip rearranges the pixels of every plane exactly, the aspect ratio of a
// transposed picture is inverted, and pixel formats that cannot be turned so
// are refused. The quarter turns are also compared with the ffmpeg program's
// frames (tests/media_host/CMakeLists.txt); the flips, which the program
// cannot write into a file here, only here.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include "PictureRotation.h"

namespace Zeltra {
namespace MediaHost {
namespace {

struct FormatFreer {
  void operator()(AVFormatContext* format) const noexcept { avformat_free_context(format); }
};

// A stream whose display matrix turns its pictures by `degrees`
// (counterclockwise, as av_display_rotation_set takes it) and flips them.
class TurnedStream {
 public:
  TurnedStream(double degrees, bool mirror, bool flip, AVRational aspect = {0, 1})
      : m_format(avformat_alloc_context()) {
    m_stream = avformat_new_stream(m_format.get(), nullptr);
    m_stream->sample_aspect_ratio = aspect;
    auto* matrix = reinterpret_cast<std::int32_t*>(
        av_stream_new_side_data(m_stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
    av_display_rotation_set(matrix, degrees);
    av_display_matrix_flip(matrix, mirror ? 1 : 0, flip ? 1 : 0);
  }
  const AVStream& Stream() const { return *m_stream; }

 private:
  std::unique_ptr<AVFormatContext, FormatFreer> m_format;
  AVStream* m_stream = nullptr;
};

// A frame of `format` (GRAY8, GRAY16LE or YUV420P) whose visible bytes
// count up from 1, plane after plane.
FramePtr CountingFrame(AVPixelFormat format, int width, int height) {
  FramePtr frame = AllocateFrame();
  frame->format = format;
  frame->width = width;
  frame->height = height;
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
  std::uint8_t next = 1;
  const int bytesPerPixel = format == AV_PIX_FMT_GRAY16LE ? 2 : 1;
  const int planes = format == AV_PIX_FMT_YUV420P ? 3 : 1;
  for (int plane = 0; plane < planes; ++plane) {
    const int rows = plane == 0 ? height : height / 2;
    const int bytes = (plane == 0 ? width : width / 2) * bytesPerPixel;
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < bytes; ++column) {
        frame->data[plane][row * frame->linesize[plane] + column] = next++;
      }
    }
  }
  return frame;
}

// The visible bytes of `plane`, `bytes` to a row.
std::vector<int> Plane(const AVFrame& frame, int plane, int bytes, int rows) {
  std::vector<int> values;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < bytes; ++column) {
      values.push_back(frame.data[plane][row * frame.linesize[plane] + column]);
    }
  }
  return values;
}

// The picture 1 2 3 / 4 5 6 (GRAY8, 3x2) as each display matrix has it
// turned upright.
struct TurnCase {
  const char* m_what;
  double m_degrees;
  bool m_mirror;
  bool m_flip;
  int m_width;
  int m_height;
  std::vector<int> m_picture;
};

const TurnCase kTurnCases[] = {
    {"90 degrees", 90, false, false, 2, 3, {4, 1, 5, 2, 6, 3}},
    {"-90 degrees", -90, false, false, 2, 3, {3, 6, 2, 5, 1, 4}},
    {"270 degrees", 270, false, false, 2, 3, {3, 6, 2, 5, 1, 4}},
    {"180 degrees", 180, false, false, 3, 2, {6, 5, 4, 3, 2, 1}},
    {"mirrored", 0, true, false, 3, 2, {3, 2, 1, 6, 5, 4}},
    {"flipped", 0, false, true, 3, 2, {4, 5, 6, 1, 2, 3}},
    {"mirrored and flipped", 0, true, true, 3, 2, {6, 5, 4, 3, 2, 1}},
};

TEST(PictureRotation, TurnsAsTheDisplayMatrixSays) {
  for (const TurnCase& test : kTurnCases) {
    SCOPED_TRACE(test.m_what);
    const TurnedStream stream(test.m_degrees, test.m_mirror, test.m_flip);
    const PictureRotation rotation = PictureRotation::For(stream.Stream());
    ASSERT_TRUE(rotation.Turns());
    EXPECT_EQ(rotation.Transposes(), test.m_width != 3);
    const FramePtr turned = rotation.Apply(*CountingFrame(AV_PIX_FMT_GRAY8, 3, 2), "clip.mp4");
    ASSERT_EQ(turned->width, test.m_width);
    ASSERT_EQ(turned->height, test.m_height);
    EXPECT_EQ(Plane(*turned, 0, test.m_width, test.m_height), test.m_picture);
  }
}

TEST(PictureRotation, LeavesOtherMatricesAloneAndWarnsOfOtherAngles) {
  for (const double degrees : {0.0, 360.0}) {
    SCOPED_TRACE(degrees);
    const PictureRotation rotation =
        PictureRotation::For(TurnedStream(degrees, false, false).Stream());
    EXPECT_FALSE(rotation.Turns());
    EXPECT_EQ(rotation.UnturnedWarning(), "");
  }
  // As ffprobe shows it: the opposite of the angle the matrix was set with.
  for (const auto& [degrees, shown] : {std::pair{45.0, "-45"}, std::pair{-30.0, "30"}}) {
    SCOPED_TRACE(degrees);
    const PictureRotation rotation =
        PictureRotation::For(TurnedStream(degrees, false, false).Stream());
    EXPECT_FALSE(rotation.Turns());
    EXPECT_EQ(rotation.UnturnedWarning(),
              std::string("the display matrix rotates the pictures by ") + shown +
                  " degrees (ffprobe's rotation), which is not a "
                  "multiple of 90: the pictures are kept as decoded");
  }
  EXPECT_EQ(PictureRotation::For(TurnedStream(90, false, false).Stream()).UnturnedWarning(), "");
  AVFormatContext* format = avformat_alloc_context();
  const AVStream* plain = avformat_new_stream(format, nullptr);
  EXPECT_FALSE(PictureRotation::For(*plain).Turns());
  avformat_free_context(format);
}

TEST(PictureRotation, TurnsEveryPlaneAndWidePixelsWhole) {
  const TurnedStream quarter(90, false, false);
  const PictureRotation rotation = PictureRotation::For(quarter.Stream());
  // 4x2 luma 1..8, chroma planes of 2x1: 9 10 and 11 12.
  const FramePtr yuv = rotation.Apply(*CountingFrame(AV_PIX_FMT_YUV420P, 4, 2), "clip.mp4");
  ASSERT_EQ(yuv->width, 2);
  ASSERT_EQ(yuv->height, 4);
  EXPECT_EQ(Plane(*yuv, 0, 2, 4), (std::vector<int>{5, 1, 6, 2, 7, 3, 8, 4}));
  EXPECT_EQ(Plane(*yuv, 1, 1, 2), (std::vector<int>{9, 10}));
  EXPECT_EQ(Plane(*yuv, 2, 1, 2), (std::vector<int>{11, 12}));
  const TurnedStream counter(-90, false, false);
  const FramePtr back = PictureRotation::For(counter.Stream())
                            .Apply(*CountingFrame(AV_PIX_FMT_YUV420P, 4, 2), "clip.mp4");
  EXPECT_EQ(Plane(*back, 1, 1, 2), (std::vector<int>{10, 9}));
  // GRAY16: pixels of two bytes, 1 2 | 3 4 | 5 6 over 7 8 | 9 10 | 11 12.
  const FramePtr wide = rotation.Apply(*CountingFrame(AV_PIX_FMT_GRAY16LE, 3, 2), "clip.mp4");
  EXPECT_EQ(Plane(*wide, 0, 4, 3), (std::vector<int>{7, 8, 1, 2, 9, 10, 3, 4, 11, 12, 5, 6}));
}

TEST(PictureRotation, InvertsTheAspectRatioOfATransposedPicture) {
  const FramePtr frame = CountingFrame(AV_PIX_FMT_GRAY8, 4, 2);
  frame->sample_aspect_ratio = AVRational{64, 45};
  const FramePtr fromFrame =
      PictureRotation::For(TurnedStream(90, false, false).Stream()).Apply(*frame, "clip.mp4");
  EXPECT_EQ(av_cmp_q(fromFrame->sample_aspect_ratio, AVRational{45, 64}), 0);
  // The container's aspect ratio wins over the codec's, as in the program.
  const FramePtr fromStream =
      PictureRotation::For(TurnedStream(90, false, false, AVRational{4, 3}).Stream())
          .Apply(*frame, "clip.mp4");
  EXPECT_EQ(av_cmp_q(fromStream->sample_aspect_ratio, AVRational{3, 4}), 0);
  const FramePtr halfTurn =
      PictureRotation::For(TurnedStream(180, false, false).Stream()).Apply(*frame, "clip.mp4");
  EXPECT_EQ(av_cmp_q(halfTurn->sample_aspect_ratio, AVRational{64, 45}), 0);
}

TEST(PictureRotation, RefusesFormatsItCannotTurn) {
  const PictureRotation quarter(true, false, false);
  const PictureRotation half(false, true, true);
  FramePtr real422 = AllocateFrame();
  real422->format = AV_PIX_FMT_YUV422P;
  real422->width = 4;
  real422->height = 2;
  ASSERT_EQ(av_frame_get_buffer(real422.get(), 0), 0);
  try {
    quarter.Apply(*real422, "clip.mov");
    ADD_FAILURE() << "a quarter turn of 4:2:2 was not refused";
  } catch (const MediaError& error) {
    EXPECT_STREQ(error.what(),
                 "clip.mov: cannot turn frames of yuv422p upright as the display matrix says; "
                 "--no-autorotate keeps them as they are");
  }
  EXPECT_NO_THROW(half.Apply(*real422, "clip.mp4"));
  FramePtr packed = AllocateFrame();
  packed->format = AV_PIX_FMT_YUYV422;
  packed->width = 4;
  packed->height = 2;
  ASSERT_EQ(av_frame_get_buffer(packed.get(), 0), 0);
  EXPECT_THROW(half.Apply(*packed, "clip.mov"), MediaError);
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

/*
 * Turns a display matrix into three switches (transpose, mirror, flip) and applies them to decoded
 * frames plane by plane. For reads the matrix from the stream's side data, and Apply then uses the
 * stored switches for each frame. An angle that is no multiple of 90 leaves the switches off and
 * is kept for UnturnedWarning. Pixels are moved whole and never blended, so formats whose pixels
 * cannot be moved on their own are refused.
 */
#include "PictureRotation.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// Turns one plane of `rows` x `columns` pixels (of the output) of `step`
// bytes each; FixedStep, when not 0, is `step` known to the compiler.
template <int FixedStep>
void TurnPlane(const std::uint8_t* source, int sourceLinesize, std::uint8_t* target,
               int targetLinesize, int rows, int columns, int step, bool transpose, bool mirror,
               bool flip) {
  const int bytes = FixedStep > 0 ? FixedStep : step;
  for (int row = 0; row < rows; ++row) {
    const int fromRow = flip ? rows - 1 - row : row;
    std::uint8_t* out = target + static_cast<std::ptrdiff_t>(row) * targetLinesize;
    for (int column = 0; column < columns; ++column) {
      const int fromColumn = mirror ? columns - 1 - column : column;
      const std::ptrdiff_t line = transpose ? fromColumn : fromRow;
      const std::ptrdiff_t pixel = transpose ? fromRow : fromColumn;
      std::memcpy(out + static_cast<std::ptrdiff_t>(column) * bytes,
                  source + line * sourceLinesize + pixel * bytes, static_cast<std::size_t>(bytes));
    }
  }
}

// What the display matrix `matrix` (9 numbers, or none) asks for, as the
// ffmpeg program chooses its filters.
// The matrix's angle as the program reckons it, in whole degrees from 0 to
// 359 (NaN for a matrix that maps everything to a point).
double Degrees(const std::int32_t* matrix) noexcept {
  // libavutil gives the angle counterclockwise, so the sign is reversed: -90 becomes 90. The next
  // line wraps negative angles, so -90 ends as 270; the 0.9 keeps a tiny negative remainder at 0
  // and not near 360.
  const double degrees = -std::round(av_display_rotation_get(matrix));
  return degrees - 360 * std::floor(degrees / 360 + 0.9 / 360);
}

// With the angle, the signs of the matrix tell a turn from a turn with a
// mirror image.
PictureRotation ForMatrix(const std::int32_t* matrix) noexcept {
  if (matrix == nullptr) {
    return {};
  }
  const double degrees = Degrees(matrix);
  // The angle is whole by now, so this takes just 90. A matrix starting 0, 65536, 0, -65536 gives
  // 90 with matrix[3] negative: a plain clockwise turn. A positive matrix[3] means a mirror image
  // too, which leaves the bare transposition.
  if (std::fabs(degrees - 90) < 1.0) {
    return matrix[3] > 0 ? PictureRotation(true, false, false) : PictureRotation(true, true, false);
  }
  // Each axis is reversed by its own sign, so a horizontal mirror image, which also reads as 180,
  // is not turned upside down.
  if (std::fabs(degrees - 180) < 1.0) {
    return {false, matrix[0] < 0, matrix[4] < 0};
  }
  if (std::fabs(degrees - 270) < 1.0) {
    return matrix[3] < 0 ? PictureRotation(true, true, true) : PictureRotation(true, false, true);
  }
  // A vertical flip leaves the angle at 0; the sign of matrix[4] alone shows it.
  if (std::fabs(degrees) < 1.0) {
    return {false, false, matrix[4] < 0};
  }
  // Other angles end here, and so does NaN, for which every comparison above is false.
  return {};
}

}  // namespace

PictureRotation PictureRotation::For(const AVStream& stream) noexcept {
  std::size_t size = 0;
  const std::uint8_t* side = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // Side data shorter than the nine numbers (36 bytes) counts as no matrix, so nothing is read
  // past its end.
  const auto* matrix = side != nullptr && size >= 9 * sizeof(std::int32_t)
                           ? reinterpret_cast<const std::int32_t*>(side)
                           : nullptr;
  PictureRotation rotation = ForMatrix(matrix);
  rotation.m_streamAspectRatio = stream.sample_aspect_ratio;
  if (matrix != nullptr && !rotation.Turns()) {
    // As ffprobe shows the rotation.
    const double degrees = std::round(av_display_rotation_get(matrix));
    // The remainder drops whole turns, so an identity matrix gives no warning, while 45 degrees
    // does. The finite check also keeps NaN out of the integer conversion in UnturnedWarning.
    if (std::isfinite(degrees) && std::fabs(std::remainder(degrees, 360)) >= 1.0) {
      rotation.m_unturnedDegrees = degrees;
    }
  }
  return rotation;
}

std::string PictureRotation::UnturnedWarning() const {
  if (m_unturnedDegrees == 0) {
    return {};
  }
  return "the display matrix rotates the pictures by " +
         std::to_string(static_cast<int>(m_unturnedDegrees)) +
         " degrees (ffprobe's rotation), which is not a multiple of 90: the pictures are kept "
         "as decoded";
}

FramePtr PictureRotation::Apply(const AVFrame& frame, const std::string& input) const {
  FramePtr turned = AllocateFrame();
  if (!Turns()) {
    // The new frame shares the pixel buffers of the input and keeps its display matrix, if it has
    // one.
    if (av_frame_ref(turned.get(), &frame) < 0) {
      throw std::bad_alloc();
    }
    return turned;
  }
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  // In packed formats such as YUYV neighbouring pixels share their chroma bytes, so moving single
  // pixels would tear them apart.
  const bool packedSubsampled = descriptor != nullptr && descriptor->nb_components > 1 &&
                                descriptor->comp[0].plane == descriptor->comp[1].plane &&
                                descriptor->log2_chroma_w != 0;
  // A transposition also needs equal chroma shifts. A 1920x1080 4:2:2 picture has 960x1080 chroma,
  // which would turn into 1080x960, but a 1080x1920 picture of that format holds 540x1920.
  if (descriptor == nullptr ||
      (descriptor->flags &
       (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL)) != 0 ||
      packedSubsampled || (m_transpose && descriptor->log2_chroma_w != descriptor->log2_chroma_h)) {
    const char* name = av_get_pix_fmt_name(format);
    throw MediaError(input + ": cannot turn frames of " + (name != nullptr ? name : "?") +
                     " upright as the display matrix says; --no-autorotate keeps them as they "
                     "are");
  }
  // av_frame_get_buffer sizes the planes from these three fields, so they must be set first.
  turned->format = frame.format;
  turned->width = m_transpose ? frame.height : frame.width;
  turned->height = m_transpose ? frame.width : frame.height;
  if (av_frame_get_buffer(turned.get(), 0) < 0 || av_frame_copy_props(turned.get(), &frame) < 0) {
    throw std::bad_alloc();
  }
  // This must follow the copy of the properties, which brings the matrix along; left in place, it
  // would have the upright picture turned again.
  av_frame_remove_side_data(turned.get(), AV_FRAME_DATA_DISPLAYMATRIX);
  if (m_transpose) {
    const AVRational aspect =
        m_streamAspectRatio.num > 0 ? m_streamAspectRatio : frame.sample_aspect_ratio;
    // 4:3 becomes 3:4, but an unknown ratio of 0/1 stays, as its inverse would have a zero
    // denominator.
    turned->sample_aspect_ratio = aspect.num > 0 ? av_inv_q(aspect) : aspect;
  }
  std::array<int, 4> steps{};
  av_image_fill_max_pixsteps(steps.data(), nullptr, descriptor);
  const int planes = av_pix_fmt_count_planes(format);
  for (int plane = 0; plane < planes; ++plane) {
    const bool chroma = plane == 1 || plane == 2;
    // Sizes round up, so a 4:2:0 picture 1079 wide has 540 chroma columns. Plane 3, the alpha
    // plane, keeps the full size.
    const int columns =
        chroma ? AV_CEIL_RSHIFT(turned->width, descriptor->log2_chroma_w) : turned->width;
    const int rows =
        chroma ? AV_CEIL_RSHIFT(turned->height, descriptor->log2_chroma_h) : turned->height;
    // The step is the bytes of one pixel in this plane: in NV12 it is 1 for luma and 2 for chroma,
    // so each Cb and Cr pair moves together.
    const int step = steps.at(static_cast<std::size_t>(plane));
    const auto turn = step == 1 ? &TurnPlane<1> : step == 2 ? &TurnPlane<2> : &TurnPlane<0>;
    turn(frame.data[plane], frame.linesize[plane], turned->data[plane], turned->linesize[plane],
         rows, columns, step, m_transpose, m_mirror, m_flip);
  }
  return turned;
}

}  // namespace MediaHost
}  // namespace Zeltra

// PixelConverter: decoded frames in the pixel format and size that an
// encoder was opened with, through libswscale.
//
//   PixelConverter converter(AV_PIX_FMT_YUV420P, 1280, 720);
//   FramePtr ready = converter.Convert(*decoded);  // timestamps kept
//
// A frame that already has that format and size is passed on as a new
// reference, without a copy. The scaler is set up again when the decoded
// frames change (another decoder took over, or the stream changed size).
#ifndef ZELTRA_MEDIA_HOST_PIXELCONVERTER_H
#define ZELTRA_MEDIA_HOST_PIXELCONVERTER_H

#include <memory>

#include "FfmpegHandles.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace Zeltra {
namespace MediaHost {

class PixelConverter {
 public:
  PixelConverter(AVPixelFormat format, int width, int height);
  ~PixelConverter();
  PixelConverter(const PixelConverter&) = delete;
  PixelConverter& operator=(const PixelConverter&) = delete;

  // `frame` in the converter's format and size, with its timestamps and
  // other properties. Throws MediaError when libswscale cannot convert it,
  // std::bad_alloc without memory.
  FramePtr Convert(const AVFrame& frame);

  // The colour range of frames of `range` in `source` once converted to
  // `target`: libswscale takes the JPEG-style formats (yuvj420p, ...) as
  // full range and the other YUV formats as limited, and converts between
  // them.
  static AVColorRange RangeAfter(AVPixelFormat source, AVPixelFormat target,
                                 AVColorRange range) noexcept;

  // The pixel format of `codec`'s list that loses least of `source`, or
  // `source` itself when the codec lists none.
  static AVPixelFormat BestFormat(const AVCodec& codec, AVPixelFormat source) noexcept;

 private:
  AVPixelFormat m_format;
  int m_width;
  int m_height;
  SwsContext* m_scaler = nullptr;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_PIXELCONVERTER_H

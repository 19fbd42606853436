#include "PixelConverter.h"

#include <new>
#include <string>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace Zeltra {
namespace MediaHost {

PixelConverter::PixelConverter(AVPixelFormat format, int width, int height)
    : m_format(format), m_width(width), m_height(height) {}

PixelConverter::~PixelConverter() { sws_freeContext(m_scaler); }

namespace {

bool FullRangeFormat(AVPixelFormat format) noexcept {
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
         format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
         format == AV_PIX_FMT_YUVJ411P;
}

bool Rgb(AVPixelFormat format) noexcept {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  return descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) != 0;
}

}  // namespace

AVColorRange PixelConverter::RangeAfter(AVPixelFormat source, AVPixelFormat target,
                                        AVColorRange range) noexcept {
  if (source == target || Rgb(target)) {
    return range;
  }
  if (FullRangeFormat(target)) {
    return AVCOL_RANGE_JPEG;
  }
  if (FullRangeFormat(source) || (Rgb(source) && range == AVCOL_RANGE_JPEG)) {
    return AVCOL_RANGE_MPEG;
  }
  return range;
}

AVPixelFormat PixelConverter::BestFormat(const AVCodec& codec, AVPixelFormat source) noexcept {
  if (codec.pix_fmts == nullptr) {
    return source;
  }
  return avcodec_find_best_pix_fmt_of_list(codec.pix_fmts, source, 0, nullptr);
}

FramePtr PixelConverter::Convert(const AVFrame& frame) {
  FramePtr converted = AllocateFrame();
  const auto source = static_cast<AVPixelFormat>(frame.format);
  if (source == m_format && frame.width == m_width && frame.height == m_height) {
    if (av_frame_ref(converted.get(), &frame) < 0) {
      throw std::bad_alloc();
    }
    return converted;
  }
  m_scaler = sws_getCachedContext(m_scaler, frame.width, frame.height, source, m_width, m_height,
                                  m_format, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (m_scaler == nullptr) {
    const char* from = av_get_pix_fmt_name(source);
    const char* to = av_get_pix_fmt_name(m_format);
    throw MediaError(std::string("cannot convert frames of ") + (from != nullptr ? from : "?") +
                     " " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                     " to " + (to != nullptr ? to : "?") + " " + std::to_string(m_width) + "x" +
                     std::to_string(m_height));
  }
  converted->format = m_format;
  converted->width = m_width;
  converted->height = m_height;
  if (av_frame_get_buffer(converted.get(), 0) < 0 ||
      av_frame_copy_props(converted.get(), &frame) < 0) {
    throw std::bad_alloc();
  }
  converted->color_range = RangeAfter(source, m_format, frame.color_range);
  const int result = sws_scale(m_scaler, frame.data, frame.linesize, 0, frame.height,
                               converted->data, converted->linesize);
  if (result < 0) {
    throw MediaError("cannot convert a frame: " + AvErrorText(result));
  }
  return converted;
}

}  // namespace MediaHost
}  // namespace Zeltra

#include "Y4mWriter.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>
#include <sstream>
#include <utility>

#include "FfmpegOutputTimestamps.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// A pixel format that Y4M holds and its colour space tag.
struct Y4mColorSpace {
  AVPixelFormat m_format;
  const char* m_tag;
  bool m_fullRange;  // the JPEG formats, full range whatever the frame says
};

constexpr std::array<Y4mColorSpace, 28> kColorSpaces{{
    {AV_PIX_FMT_GRAY8, "Cmono", false},
    {AV_PIX_FMT_GRAY9LE, "Cmono9", false},
    {AV_PIX_FMT_GRAY10LE, "Cmono10", false},
    {AV_PIX_FMT_GRAY12LE, "Cmono12", false},
    {AV_PIX_FMT_GRAY16LE, "Cmono16", false},
    {AV_PIX_FMT_YUV411P, "C411 XYSCSS=411", false},
    {AV_PIX_FMT_YUV420P, "C420jpeg XYSCSS=420JPEG", false},  // see ColorSpaceTag
    {AV_PIX_FMT_YUVJ420P, "C420jpeg XYSCSS=420JPEG", true},
    {AV_PIX_FMT_YUV422P, "C422 XYSCSS=422", false},
    {AV_PIX_FMT_YUVJ422P, "C422 XYSCSS=422", true},
    {AV_PIX_FMT_YUV444P, "C444 XYSCSS=444", false},
    {AV_PIX_FMT_YUVJ444P, "C444 XYSCSS=444", true},
    {AV_PIX_FMT_YUVA444P, "C444alpha XYSCSS=444", false},
    {AV_PIX_FMT_YUV420P9LE, "C420p9 XYSCSS=420P9", false},
    {AV_PIX_FMT_YUV422P9LE, "C422p9 XYSCSS=422P9", false},
    {AV_PIX_FMT_YUV444P9LE, "C444p9 XYSCSS=444P9", false},
    {AV_PIX_FMT_YUV420P10LE, "C420p10 XYSCSS=420P10", false},
    {AV_PIX_FMT_YUV422P10LE, "C422p10 XYSCSS=422P10", false},
    {AV_PIX_FMT_YUV444P10LE, "C444p10 XYSCSS=444P10", false},
    {AV_PIX_FMT_YUV420P12LE, "C420p12 XYSCSS=420P12", false},
    {AV_PIX_FMT_YUV422P12LE, "C422p12 XYSCSS=422P12", false},
    {AV_PIX_FMT_YUV444P12LE, "C444p12 XYSCSS=444P12", false},
    {AV_PIX_FMT_YUV420P14LE, "C420p14 XYSCSS=420P14", false},
    {AV_PIX_FMT_YUV422P14LE, "C422p14 XYSCSS=422P14", false},
    {AV_PIX_FMT_YUV444P14LE, "C444p14 XYSCSS=444P14", false},
    {AV_PIX_FMT_YUV420P16LE, "C420p16 XYSCSS=420P16", false},
    {AV_PIX_FMT_YUV422P16LE, "C422p16 XYSCSS=422P16", false},
    {AV_PIX_FMT_YUV444P16LE, "C444p16 XYSCSS=444P16", false},
}};

// "gray, gray9le, ..."
std::string AcceptedFormats() {
  std::vector<std::string> names;
  std::transform(kColorSpaces.begin(), kColorSpaces.end(), std::back_inserter(names),
                 [](const Y4mColorSpace& space) { return av_get_pix_fmt_name(space.m_format); });
  return std::accumulate(
      std::next(names.begin()), names.end(), names.front(),
      [](std::string joined, const std::string& name) { return std::move(joined) + ", " + name; });
}

// 8-bit 4:2:0 names where its chroma samples sit.
const char* ColorSpaceTag(const Y4mColorSpace& space, AVChromaLocation location) {
  if (space.m_format != AV_PIX_FMT_YUV420P) {
    return space.m_tag;
  }
  switch (location) {
    case AVCHROMA_LOC_TOPLEFT:
      return "C420paldv XYSCSS=420PALDV";
    case AVCHROMA_LOC_LEFT:
      return "C420mpeg2 XYSCSS=420MPEG2";
    default:
      return space.m_tag;
  }
}

char FieldOrder(const AVFrame& frame) {
  if (frame.interlaced_frame == 0) {
    return 'p';
  }
  return frame.top_field_first != 0 ? 't' : 'b';
}

}  // namespace

Y4mWriter::Y4mWriter(std::string path) : FrameWriter(std::move(path), kExtension) {}

void Y4mWriter::Begin(const AVFormatContext& format, const AVStream& stream,
                      AVRational streamAspectRatio) {
  m_frameRate = av_inv_q(FfmpegOutputTimestamps(format, stream).TimeBase());
  m_streamAspectRatio = streamAspectRatio;
}

void Y4mWriter::WriteHeader(const AVFrame& first) {
  const auto* space =
      std::find_if(kColorSpaces.begin(), kColorSpaces.end(),
                   [&first](const Y4mColorSpace& entry) { return entry.m_format == first.format; });
  if (space == kColorSpaces.end()) {
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(first.format));
    Refuse(std::string("Y4M has no pixel format ") + (name != nullptr ? name : "unknown") +
           " (it takes " + AcceptedFormats() + ")");
  }
  // An unknown aspect ratio is 0:0 in Y4M.
  AVRational aspect =
      m_streamAspectRatio.num != 0 ? m_streamAspectRatio : first.sample_aspect_ratio;
  if (aspect.num == 0) {
    aspect = AVRational{0, 0};
  }
  std::ostringstream header;
  header << "YUV4MPEG2 W" << first.width << " H" << first.height << " F" << m_frameRate.num << ":"
         << m_frameRate.den << " I" << FieldOrder(first) << " A" << aspect.num << ":" << aspect.den
         << " " << ColorSpaceTag(*space, first.chroma_location);
  if (space->m_fullRange || first.color_range == AVCOL_RANGE_JPEG) {
    header << " XCOLORRANGE=FULL";
  } else if (first.color_range == AVCOL_RANGE_MPEG) {
    header << " XCOLORRANGE=LIMITED";
  }
  header << "\n";
  Put(header.str());
}

bool Y4mWriter::WriteFrame(const AVFrame& /*frame*/, const std::vector<std::uint8_t>& planes) {
  static const std::string kFrameHeader = "FRAME\n";
  Put(kFrameHeader);
  Put(planes.data(), planes.size());
  return true;
}

}  // namespace MediaHost
}  // namespace Zeltra

// Y4mWriter: the ".y4m" file of frames, a YUV4MPEG2 stream header and then
// "FRAME" and the planes of each frame, as
// `ffmpeg -i IN -fps_mode passthrough -f yuv4mpegpipe` writes it (with
// `-strict -1` for more than 8 bits): the frame rate of
// FfmpegOutputTimestamps, the aspect ratio, the field order, the chroma layout
// and the colour range of the first frame.
//
//   YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2
//
// Y4M holds planar YUV and grey only: the pixel formats of that list, 8 to
// 16 bits little-endian, are written as decoded; any other (RGB, NV12,
// 4:4:0, big-endian, ...) is refused with the list, since converting would
// no longer show the decoder's own output. Every decoded frame is written,
// one after the other: Y4M has no timestamps.
#ifndef ZELTRA_MEDIA_HOST_Y4MWRITER_H
#define ZELTRA_MEDIA_HOST_Y4MWRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "FrameWriter.h"

namespace Zeltra {
namespace MediaHost {

class Y4mWriter final : public FrameWriter {
 public:
  static constexpr const char* kExtension = "y4m";

  explicit Y4mWriter(std::string path);

 private:
  void Begin(const AVFormatContext& format, const AVStream& stream,
             AVRational streamAspectRatio) override;
  void WriteHeader(const AVFrame& first) override;
  bool WriteFrame(const AVFrame& frame, const std::vector<std::uint8_t>& planes) override;

  AVRational m_frameRate{25, 1};
  AVRational m_streamAspectRatio{0, 1};
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_Y4MWRITER_H

// FrameMd5Writer: the ".framemd5" file of frames, one line per frame with
// its timestamps, its size and the MD5 of its planes, exactly as
// `ffmpeg -i IN -map 0:v:0 -f framemd5 OUT` writes it: the same header
// (with this machine's libavformat as the software), the program's time
// base and timestamps (FfmpegOutputTimestamps) and the checksum of the packet its
// rawvideo encoder makes, the planes packed without padding.
//
//   0,          0,          0,        1,     4608, c6a7dd900fef3d33ccbac028fedec35b
#ifndef ZELTRA_MEDIA_HOST_FRAMEMD5WRITER_H
#define ZELTRA_MEDIA_HOST_FRAMEMD5WRITER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FfmpegOutputTimestamps.h"
#include "FrameWriter.h"

namespace Zeltra {
namespace MediaHost {

class FrameMd5Writer final : public FrameWriter {
 public:
  static constexpr const char* kExtension = "framemd5";

  explicit FrameMd5Writer(std::string path);

 private:
  void Begin(const AVFormatContext& format, const AVStream& stream,
             AVRational streamAspectRatio) override;
  void WriteHeader(const AVFrame& first) override;
  bool WriteFrame(const AVFrame& frame, const std::vector<std::uint8_t>& planes) override;

  std::optional<FfmpegOutputTimestamps> m_timestamps;
  AVRational m_streamAspectRatio{0, 1};
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_FRAMEMD5WRITER_H

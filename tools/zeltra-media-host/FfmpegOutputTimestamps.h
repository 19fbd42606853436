// FfmpegOutputTimestamps: the time base and the timestamps that the ffmpeg
// program (FFmpeg 5.1) gives the decoded frames of one video stream when it
// writes them raw to a muxer of variable frame rate, as in
// `ffmpeg -i IN -map 0:v:0 -f framemd5 OUT`, so that a file of frames can be
// compared with the program's line by line.
//
//   FfmpegOutputTimestamps timestamps(input.Format(), input.Stream());
//   AVRational timeBase = timestamps.TimeBase();       // 1/frame rate
//   std::optional<std::int64_t> pts = timestamps.Next(frame);
//   if (!pts) { ... }  // the program leaves this frame out
//
// The program's rules, found by experiment and in its sources:
// - The frame rate is av_guess_frame_rate's, 25 when it knows none; the
//   output time base is its inverse, reduced.
// - A frame's time is its best-effort timestamp, shifted so that the file's
//   start time is zero (in MPEG-TS and MPEG program streams the start of the
//   video stream, the one stream read) and converted to the output time
//   base with a few extra bits of precision.
// - Its duration is its packet's duration in the output time base, rounded,
//   when that is at least 1, otherwise one frame (none when the stream
//   tells no frame rate).
// - A frame's timestamp is one more than the previous one's (0 for the
//   first), or its time rounded when that is not earlier and the frame
//   ends more than 0.6 of a frame after it. A frame that ends 0.6 of a
//   frame or more before that timestamp is left out, as is a frame without
//   a timestamp.
#ifndef ZELTRA_MEDIA_HOST_FFMPEGOUTPUTTIMESTAMPS_H
#define ZELTRA_MEDIA_HOST_FFMPEGOUTPUTTIMESTAMPS_H

#include <cstdint>
#include <optional>

#include "FfmpegHandles.h"

namespace Zeltra {
namespace MediaHost {

class FfmpegOutputTimestamps {
 public:
  // For the frames of `stream` in `format`, after avformat_find_stream_info.
  FfmpegOutputTimestamps(const AVFormatContext& format, const AVStream& stream);

  // The frame rate: av_guess_frame_rate's, or 25/1.
  AVRational FrameRate() const noexcept { return m_frameRate; }
  // The output time base, 1/FrameRate() reduced.
  AVRational TimeBase() const noexcept;

  // The timestamp of the next decoded frame, in output order, in TimeBase();
  // nothing when the program leaves the frame out.
  std::optional<std::int64_t> Next(const AVFrame& frame);

 private:
  AVRational m_streamTimeBase;
  AVRational m_frameRate;
  AVRational m_encoderTimeBase;  // av_inv_q(m_frameRate), as the program keeps it
  std::int64_t m_startOffset;    // in the stream's time base
  double m_frameDuration;        // in frames: 1, or 0 when the stream tells no frame rate
  std::int64_t m_next = 0;       // the program's next output timestamp
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_FFMPEGOUTPUTTIMESTAMPS_H

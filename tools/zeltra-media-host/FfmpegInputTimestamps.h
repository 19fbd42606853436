// FfmpegInputTimestamps: the decoding timestamps that the ffmpeg program
// (FFmpeg 5.1) gives a video stream's packets and frames, so that decoded
// frames carry the best-effort timestamps they carry in the program.
//
//   FfmpegInputTimestamps timestamps(input.Format(), input.Stream());
//   timestamps.BeforeSend(*packet, *decoder);  // then avcodec_send_packet
//   timestamps.BeforeFlush(*decoder);          // then the null packet
//   timestamps.AfterFrame(*frame, *decoder);   // each frame received
//
// The program predicts every packet's decoding timestamp and sends it in
// place of the container's: the container's own where it has one (through
// microseconds), otherwise the previous one plus the packet's duration (or
// one frame at the decoder's frame rate). The frames that come out after
// the end of the stream without a timestamp take the predicted timestamps
// of the end, one frame apart. So raw streams (.h264, .hevc), whose packets
// have no timestamps, and the last frames of MPEG program streams and of
// AVI files with B-frames get timestamps; where the container has them,
// nothing changes.
#ifndef ZELTRA_MEDIA_HOST_FFMPEGINPUTTIMESTAMPS_H
#define ZELTRA_MEDIA_HOST_FFMPEGINPUTTIMESTAMPS_H

#include <cstdint>
#include <deque>

#include "FfmpegHandles.h"

namespace Zeltra {
namespace MediaHost {

class FfmpegInputTimestamps {
 public:
  // For the packets of `stream` in `format`, read from the first one.
  FfmpegInputTimestamps(const AVFormatContext& format, const AVStream& stream);
  // The same away from the input (in a decoder's worker process): the
  // stream's time base and average frame rate, the offset StartOffset
  // gives, and the parser's state given with each packet (SetParserTicks).
  FfmpegInputTimestamps(AVRational timeBase, AVRational averageRate, std::int64_t startOffset);

  // The stream's timestamps are moved by this, in its time base, so that
  // the file starts at 0.
  static std::int64_t StartOffset(const AVFormatContext& format, const AVStream& stream);
  // The ticks of the picture that the stream's parser read last (its
  // repeat_pict + 1), or -1 when the stream has no parser.
  static int ParserTicks(const AVStream& stream);
  // For the copy away from the input: the parser's ticks when the packet
  // about to be sent, or the end of the stream, was read.
  void SetParserTicks(int ticks) noexcept { m_parserTicks = ticks; }

  // Gives `packet` the program's decoding timestamp before it is sent to
  // `decoder`.
  void BeforeSend(AVPacket& packet, const AVCodecContext& decoder);
  // Before the decoder is sent the end of the stream.
  void BeforeFlush(const AVCodecContext& decoder);
  // For each frame received from `decoder`: after the end of the stream,
  // gives a frame without a best-effort timestamp the program's.
  void AfterFrame(AVFrame& frame, const AVCodecContext& decoder);

 private:
  // Moves the predicted timestamp on by one packet or one frame.
  void Advance(const AVCodecContext& decoder);
  // One frame at the decoder's frame rate, in microseconds; 0 when unknown.
  std::int64_t FrameDuration(const AVCodecContext& decoder) const;

  const AVStream* m_stream;  // null away from the input
  AVRational m_timeBase;
  AVRational m_averageRate;
  int m_parserTicks = -1;      // away from the input
  std::int64_t m_startOffset;  // in the stream's time base: the file starts at 0
  bool m_started = false;
  bool m_advancePending = false;  // the last packet's own step, once it is decoded
  bool m_ended = false;
  std::int64_t m_dts;                        // microseconds, from the start; or AV_NOPTS_VALUE
  std::int64_t m_nextDts;                    // microseconds, from the start; or AV_NOPTS_VALUE
  std::int64_t m_packetDuration = 0;         // of the last packet, microseconds; 0 when unknown
  std::deque<std::int64_t> m_endTimestamps;  // the stream's time base, from the start
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_FFMPEGINPUTTIMESTAMPS_H

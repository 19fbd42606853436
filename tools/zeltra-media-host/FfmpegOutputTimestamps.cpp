#include "FfmpegOutputTimestamps.h"

#include <cmath>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// AV_TIME_BASE_Q, which is a compound literal that C++ does not have.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

// The program's fallback when the stream tells no frame rate.
constexpr AVRational kDefaultFrameRate{25, 1};

// Where a frame's time and the next timestamp may differ before the
// program jumps or drops (in frames).
constexpr double kTolerance = 0.6;

bool IsPositive(AVRational value) noexcept { return value.num > 0 && value.den > 0; }

// The stream's frame rate as the program's filter graph carries it.
AVRational GuessedFrameRate(const AVFormatContext& format, const AVStream& stream) {
  // av_guess_frame_rate only reads, but takes non-const pointers.
  return av_guess_frame_rate(const_cast<AVFormatContext*>(&format), const_cast<AVStream*>(&stream),
                             nullptr);
}

// The time that the program takes for zero, in microseconds: the file's
// start time, except in formats whose timestamps may jump (MPEG-TS, MPEG
// program streams), where it is the start of the streams it reads, this
// one alone, so that an audio stream starting first moves nothing.
std::int64_t StartTime(const AVFormatContext& format, const AVStream& stream) {
  if (format.start_time == AV_NOPTS_VALUE) {
    return 0;
  }
  if ((format.iformat->flags & AVFMT_TS_DISCONT) != 0 && stream.start_time != AV_NOPTS_VALUE) {
    return av_rescale_q(stream.start_time, stream.time_base, kMicroseconds);
  }
  return format.start_time;
}

}  // namespace

FfmpegOutputTimestamps::FfmpegOutputTimestamps(const AVFormatContext& format,
                                               const AVStream& stream)
    : m_streamTimeBase(stream.time_base),
      m_frameRate(GuessedFrameRate(format, stream)),
      m_encoderTimeBase{},
      m_startOffset(av_rescale_q(-StartTime(format, stream), kMicroseconds, stream.time_base)),
      m_frameDuration(0) {
  if (IsPositive(m_frameRate)) {
    m_encoderTimeBase = av_inv_q(m_frameRate);
    m_frameDuration = 1 / (av_q2d(m_frameRate) * av_q2d(m_encoderTimeBase));
  } else {
    // The filter graph still has no frame rate, so frames without a
    // duration of their own last 0 frames.
    m_frameRate = kDefaultFrameRate;
    m_encoderTimeBase = av_inv_q(m_frameRate);
  }
}

AVRational FfmpegOutputTimestamps::TimeBase() const noexcept {
  AVRational reduced{};
  av_reduce(&reduced.num, &reduced.den, m_encoderTimeBase.num, m_encoderTimeBase.den, INT_MAX);
  return reduced;
}

std::optional<std::int64_t> FfmpegOutputTimestamps::Next(const AVFrame& frame) {
  if (frame.best_effort_timestamp == AV_NOPTS_VALUE) {
    return std::nullopt;
  }
  const std::int64_t pts = frame.best_effort_timestamp + m_startOffset;

  // The frame's time in the output time base, with up to 16 extra bits,
  // nudged off exact halves as the program does.
  const int extraBits = av_clip(29 - av_log2(static_cast<unsigned>(m_encoderTimeBase.den)), 0, 16);
  const AVRational fine{m_encoderTimeBase.num, m_encoderTimeBase.den << extraBits};
  double time = static_cast<double>(av_rescale_q(pts, m_streamTimeBase, fine)) /
                static_cast<double>(1 << extraBits);
  time += (time > 0 ? 1.0 : -1.0) / (1 << 17);

  double duration = m_frameDuration;
  const long packetFrames =
      std::lrintf(static_cast<float>(static_cast<double>(frame.pkt_duration) *
                                     av_q2d(m_streamTimeBase) / av_q2d(m_encoderTimeBase)));
  if (packetFrames > 0) {
    duration = static_cast<double>(packetFrames);
  }

  const double drift = time - static_cast<double>(m_next);
  const double end = drift + duration;
  if (end <= -kTolerance) {
    return std::nullopt;
  }
  // A frame that starts before the next timestamp but ends after it takes
  // that timestamp.
  if (drift >= 0 && end > kTolerance) {
    m_next = std::llrint(time);
  }
  return m_next++;
}

}  // namespace MediaHost
}  // namespace Zeltra

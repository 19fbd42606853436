#include "FfmpegInputTimestamps.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// AV_TIME_BASE_Q, which is a compound literal that C++ does not have.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

}  // namespace

FfmpegInputTimestamps::FfmpegInputTimestamps(const AVFormatContext& format, const AVStream& stream)
    : m_stream(&stream),
      m_timeBase(stream.time_base),
      m_averageRate(stream.avg_frame_rate),
      m_startOffset(StartOffset(format, stream)),
      m_dts(AV_NOPTS_VALUE),
      m_nextDts(AV_NOPTS_VALUE) {}

FfmpegInputTimestamps::FfmpegInputTimestamps(AVRational timeBase, AVRational averageRate,
                                             std::int64_t startOffset)
    : m_stream(nullptr),
      m_timeBase(timeBase),
      m_averageRate(averageRate),
      m_startOffset(startOffset),
      m_dts(AV_NOPTS_VALUE),
      m_nextDts(AV_NOPTS_VALUE) {}

std::int64_t FfmpegInputTimestamps::StartOffset(const AVFormatContext& format,
                                                const AVStream& stream) {
  return format.start_time == AV_NOPTS_VALUE
             ? 0
             : av_rescale_q(-format.start_time, kMicroseconds, stream.time_base);
}

int FfmpegInputTimestamps::ParserTicks(const AVStream& stream) {
  const AVCodecParserContext* parser = av_stream_get_parser(&stream);
  return parser != nullptr ? parser->repeat_pict + 1 : -1;
}

std::int64_t FfmpegInputTimestamps::FrameDuration(const AVCodecContext& decoder) const {
  // The program starts the decoder's frame rate at the stream's average; a
  // decoder may set its own from the bitstream.
  const AVRational rate = decoder.framerate.num != 0 ? decoder.framerate : m_averageRate;
  if (rate.num == 0 || rate.den == 0 || decoder.ticks_per_frame == 0) {
    return 0;
  }
  const int parserTicks = m_stream != nullptr ? ParserTicks(*m_stream) : m_parserTicks;
  const std::int64_t ticks = parserTicks >= 0 ? parserTicks : decoder.ticks_per_frame;
  return static_cast<std::int64_t>(AV_TIME_BASE) * rate.den * ticks / rate.num /
         decoder.ticks_per_frame;
}

void FfmpegInputTimestamps::Advance(const AVCodecContext& decoder) {
  const std::int64_t duration =
      m_packetDuration != 0 && !m_ended ? m_packetDuration : FrameDuration(decoder);
  m_nextDts = m_dts != AV_NOPTS_VALUE && duration != 0 ? m_nextDts + duration : AV_NOPTS_VALUE;
}

void FfmpegInputTimestamps::BeforeSend(AVPacket& packet, const AVCodecContext& decoder) {
  if (m_advancePending) {
    Advance(decoder);
  }
  if (!m_started) {
    // Before the first packet with a timestamp: as many frames before 0 as
    // the decoder delays.
    const AVRational rate = m_averageRate;
    m_dts = rate.num != 0
                ? static_cast<std::int64_t>(-decoder.has_b_frames * AV_TIME_BASE / av_q2d(rate))
                : 0;
    m_started = true;
  }
  if (m_nextDts == AV_NOPTS_VALUE) {
    m_nextDts = m_dts;
  }
  if (packet.dts != AV_NOPTS_VALUE) {
    m_nextDts = av_rescale_q(packet.dts + m_startOffset, m_timeBase, kMicroseconds);
  }
  m_dts = m_nextDts;
  packet.dts = m_dts == AV_NOPTS_VALUE
                   ? AV_NOPTS_VALUE
                   : av_rescale_q(m_dts, kMicroseconds, m_timeBase) - m_startOffset;
  m_packetDuration =
      packet.duration != 0 ? av_rescale_q(packet.duration, m_timeBase, kMicroseconds) : 0;
  m_advancePending = true;
}

void FfmpegInputTimestamps::BeforeFlush(const AVCodecContext& decoder) {
  if (m_advancePending) {
    Advance(decoder);
    m_advancePending = false;
  }
  m_ended = true;
}

void FfmpegInputTimestamps::AfterFrame(AVFrame& frame, const AVCodecContext& decoder) {
  if (!m_ended) {
    // The packet's own step comes once it is decoded; every further frame
    // from the same packet moves the prediction on once more.
    if (!m_advancePending) {
      m_dts = m_nextDts;
    }
    m_advancePending = false;
    Advance(decoder);
    return;
  }
  // After the end the program asks for one frame at a time, noting the
  // predicted timestamp before each.
  m_dts = m_nextDts;
  m_endTimestamps.push_back(
      m_dts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(m_dts, kMicroseconds, m_timeBase));
  if (frame.best_effort_timestamp == AV_NOPTS_VALUE) {
    const std::int64_t predicted = m_endTimestamps.front();
    m_endTimestamps.pop_front();
    frame.best_effort_timestamp =
        predicted == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : predicted - m_startOffset;
  }
  Advance(decoder);
}

}  // namespace MediaHost
}  // namespace Zeltra

/*
 * Pulls packets from an encoder, feeding it a frame only when it has none to give. Each turn of
 * NextPacket's loop tries Receive first; on EAGAIN it sends one converted frame, or null once the
 * source runs out. Rehearsed failures are checked between the two, against the count of frames
 * sent.
 */
#include "EncoderSession.h"

namespace Zeltra {
namespace MediaHost {

EncoderSession::EncoderSession(const AVCodecContext& context, const EncoderFeed& feed)
    : m_feed(feed), m_converter(context.pix_fmt, context.width, context.height) {}

int EncoderSession::NextPacket(AVPacket& packet) {
  if (!m_watch) {
    m_watch.emplace();
  }
  for (;;) {
    const int received = Receive(packet);
    if (received == 0) {
      ++m_packets;
      m_bytes += static_cast<std::uint64_t>(packet.size);
      const char* statistics = Statistics();
      if (m_feed.m_statsOut != nullptr && statistics != nullptr) {
        *m_feed.m_statsOut += statistics;
        // Keeps TakeFinalStatistics from appending the last packet's text a second time at the
        // end.
        m_statsPerPacket = true;
      }
      return 1;
    }
    if (received == AVERROR_EOF) {
      TakeFinalStatistics();
      return 0;
    }
    if (received != AVERROR(EAGAIN)) {
      return received;
    }
    if (m_flushed) {
      return 0;
    }
    if (m_sent == m_feed.m_failingFrame || m_sent == m_feed.m_faultFrame) {
      // A rehearsed failure comes after the packets of the frames before.
      const int settled = Settle();
      if (settled < 0) {
        return settled;
      }
      // Receive must hand out what Settle found first; m_sent is unchanged, so the same frame is
      // checked again.
      if (settled > 0) {
        continue;
      }
    }
    // m_sent is also the next frame's index from 0: with m_failingFrame 3, frames 0 to 2 were
    // sent.
    if (m_sent == m_feed.m_failingFrame) {
      m_injectedFailure = true;
      m_reportedInjection = true;
      return AVERROR_EXTERNAL;
    }
    if (m_sent == m_feed.m_faultFrame) {
      // Disarmed before the call, so the fault is injected once even if NextPacket is called
      // again.
      m_feed.m_faultFrame = FailureInjections::kNoFrame;
      const int injected = Inject(m_feed.m_fault, m_feed.m_faultMs);
      if (injected < 0) {
        m_injectedFailure = true;
        return injected;
      }
    }
    int sent = 0;
    if (const FramePtr frame = m_feed.m_source->Next()) {
      const FramePtr converted = m_converter.Convert(*frame);
      sent = Send(converted.get());
      ++m_sent;
    } else {
      sent = Send(nullptr);
      m_flushed = true;
    }
    if (sent < 0) {
      return sent;
    }
  }
}

std::string EncoderSession::FailureText(int error) const {
  return m_reportedInjection ? "injected failure at frame " + std::to_string(m_feed.m_failingFrame)
                             : ErrorText(error);
}

// FFmpeg's own encoders give each packet's statistics with the packet;
// libvpx, libaom and rav1e give them all at once at the end, libvpx and
// libaom with no packet in pass 1.
void EncoderSession::TakeFinalStatistics() {
  const char* statistics = Statistics();
  // m_ended makes a repeated end of stream append nothing.
  if (!m_ended && !m_statsPerPacket && m_feed.m_statsOut != nullptr && statistics != nullptr) {
    *m_feed.m_statsOut += statistics;
  }
  m_ended = true;
}

}  // namespace MediaHost
}  // namespace Zeltra

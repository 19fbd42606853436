#include "PacketFeed.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <string>

namespace Zeltra {
namespace MediaHost {

bool PacketFeed::Next(AVPacket& packet) {
  if (m_next < m_kept.size()) {
    if (av_packet_ref(&packet, m_kept[m_next].m_packet.get()) < 0) {
      throw std::bad_alloc();
    }
    ++m_next;
    m_fed = true;
    return true;
  }
  if (!m_readFailure.empty()) {
    throw MediaError(m_readFailure);
  }
  if (m_ended || !m_input.ReadPacket(packet)) {
    return false;
  }
  m_fed = true;
  Keep(packet);
  ++m_read;
  m_next = m_kept.size();
  return true;
}

PacketFeed::Peeked PacketFeed::Peek(std::uint64_t number, AVPacket& packet) {
  if (number < m_read) {
    if (m_kept.empty() || number < m_kept.front().m_number) {
      return Peeked::kGone;
    }
    const Kept& kept = m_kept[m_kept.size() - static_cast<std::size_t>(m_read - number)];
    if (av_packet_ref(&packet, kept.m_packet.get()) < 0) {
      throw std::bad_alloc();
    }
    return Peeked::kPacket;
  }
  // Only a packet that will be kept can be read ahead: with none kept, the
  // next is kept only if it is a keyframe.
  if (number > m_read || !m_holding || (m_kept.empty() && m_read > 0) ||
      m_keptBytes > HeldLimit() || !m_readFailure.empty()) {
    return Peeked::kGone;
  }
  if (m_ended) {
    return Peeked::kEnd;
  }
  try {
    if (!m_input.ReadPacket(packet)) {
      m_ended = true;
      return Peeked::kEnd;
    }
  } catch (const MediaError& error) {
    m_readFailure = error.what();
    return Peeked::kGone;
  }
  Keep(packet, true);
  ++m_read;
  return Peeked::kPacket;
}

void PacketFeed::Keep(const AVPacket& packet, bool ahead) {
  if (m_limit == 0) {
    m_startValid = false;
    return;
  }
  // Only a presentation timestamp says where the keyframe's picture shows: a
  // decoding timestamp comes earlier under reordering (raw streams give
  // keyframes no other), and taken for it the point would qualify while
  // frames shown before the keyframe still need the packets before it. A
  // keyframe without one qualifies only by its own frame.
  const std::int64_t timestamp = packet.pts;
  const bool startPoint = m_read > 0 && (packet.flags & AV_PKT_FLAG_KEY) != 0;
  // Past the limit, keeping begins again at a keyframe.
  if (m_kept.empty() && m_read > 0 && !startPoint) {
    return;
  }
  PacketPtr kept = AllocatePacket();
  if (av_packet_ref(kept.get(), &packet) < 0) {
    throw std::bad_alloc();
  }
  if (startPoint) {
    m_startPoints.push_back({m_read, timestamp});
  }
  m_kept.push_back({std::move(kept), m_read});
  m_keptBytes += static_cast<std::size_t>(packet.size);
  // Packets read ahead are still to be fed: past the limit Peek() stops
  // instead, and the next packet that Next() reads lets them go.
  if (!ahead && m_keptBytes > HeldLimit()) {
    m_kept.clear();
    m_startPoints.clear();
    m_keptBytes = 0;
    m_startValid = false;
    m_letGo = true;
  }
  m_peakBytes = std::max(m_peakBytes, m_keptBytes);
}

std::uint64_t PacketFeed::Position() const noexcept {
  return m_next < m_kept.size() ? m_kept[m_next].m_number : m_read;
}

void PacketFeed::Delivered(std::int64_t timestamp, std::int64_t packet) noexcept {
  if (m_untimed) {
    return;
  }
  bool qualified = false;
  std::uint64_t start = 0;
  if (packet != kUnknownPacket) {
    // The keyframe's own frame: the start points up to it are passed.
    const auto own =
        std::find_if(m_startPoints.begin(), m_startPoints.end(), [packet](const StartPoint& point) {
          return point.m_number == static_cast<std::uint64_t>(packet);
        });
    if (own != m_startPoints.end()) {
      qualified = true;
      start = own->m_number;
      m_startPoints.erase(m_startPoints.begin(), std::next(own));
    }
  } else if (timestamp == AV_NOPTS_VALUE) {
    m_untimed = true;
    return;
  } else {
    const std::uint64_t next = Position();
    while (!m_startPoints.empty() && m_startPoints.front().m_number < next &&
           m_startPoints.front().m_timestamp != AV_NOPTS_VALUE &&
           m_startPoints.front().m_timestamp <= timestamp) {
      qualified = true;
      start = m_startPoints.front().m_number;
      m_startPoints.pop_front();
    }
  }
  if (qualified) {
    LetGoBefore(start);
    m_startValid = true;
  }
}

void PacketFeed::EndHold() noexcept {
  if (!m_holding) {
    return;
  }
  m_holding = false;
  if (m_keptBytes <= m_limit) {
    return;
  }
  // Past the limit: the packets fed go, and no start point is left until a
  // keyframe after them qualifies.
  const std::uint64_t next = Position();
  LetGoBefore(next);
  while (!m_startPoints.empty() && m_startPoints.front().m_number < next) {
    m_startPoints.pop_front();
  }
  m_startValid = false;
  m_letGo = true;
}

void PacketFeed::LetGoBefore(std::uint64_t number) noexcept {
  while (!m_kept.empty() && m_kept.front().m_number < number) {
    m_keptBytes -= static_cast<std::size_t>(m_kept.front().m_packet->size);
    m_kept.pop_front();
    --m_next;
    m_letGo = true;
  }
}

void PacketFeed::Restart() {
  if (m_limit == 0) {
    throw MediaError(m_input.Path() +
                     ": cannot fall back: no packets are kept for a fallback "
                     "(--fallback-buffer 0)");
  }
  if (!m_startValid) {
    throw MediaError(m_input.Path() + ": cannot fall back: the packets since the last start " +
                     "point outgrew the " + DescribeLimit() +
                     " kept for a fallback (--fallback-buffer)");
  }
  if (m_untimed && m_letGo) {
    throw MediaError(m_input.Path() + ": cannot fall back: frames without timestamps came " +
                     "after the packets before them were let go");
  }
  m_next = 0;
  m_fed = false;
}

std::string PacketFeed::DescribeLimit() const {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  return m_limit % kMiB == 0 ? std::to_string(m_limit / kMiB) + " MiB"
                             : std::to_string(m_limit) + " bytes";
}

bool PacketFeed::RewindTo(std::uint64_t number) noexcept {
  if (number > m_read ||
      (number < m_read && (m_kept.empty() || number < m_kept.front().m_number))) {
    return false;
  }
  m_next = m_kept.size() - static_cast<std::size_t>(m_read - number);
  m_fed = true;
  return true;
}

}  // namespace MediaHost
}  // namespace Zeltra

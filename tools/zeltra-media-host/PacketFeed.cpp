#include "PacketFeed.h"

#include <algorithm>
#include <new>
#include <string>

namespace Zeltra {
namespace MediaHost {

bool PacketFeed::Next(AVPacket& packet) {
  if (m_replayed < m_kept.size()) {
    if (av_packet_ref(&packet, m_kept[m_replayed].get()) < 0) {
      throw std::bad_alloc();
    }
    ++m_replayed;
    m_fedSinceRewind = true;
    return true;
  }
  if (!m_input.ReadPacket(packet)) {
    return false;
  }
  ++m_read;
  m_fedSinceRewind = true;
  if (m_keeping && !m_overflowed) {
    m_keptBytes += static_cast<std::size_t>(packet.size);
    if (m_keptBytes > m_limit) {
      m_overflowed = true;
      m_kept.clear();
    } else {
      PacketPtr kept = AllocatePacket();
      if (av_packet_ref(kept.get(), &packet) < 0) {
        throw std::bad_alloc();
      }
      m_kept.push_back(std::move(kept));
      m_replayed = m_kept.size();
    }
  }
  return true;
}

void PacketFeed::Rewind() {
  if (m_overflowed) {
    throw MediaError(m_input.Path() + ": cannot try the next decoder: the " +
                     std::to_string(m_read) + " packets read so far outgrew the " +
                     std::to_string(m_limit) + " bytes kept for a fallback");
  }
  m_replayed = 0;
  m_fedSinceRewind = false;
}

void PacketFeed::RewindTo(std::size_t position) {
  Rewind();
  m_replayed = std::min(position, m_kept.size());
  m_fedSinceRewind = m_replayed > 0;
}

void PacketFeed::StopKeeping() noexcept {
  m_keeping = false;
  m_kept.clear();
  m_replayed = 0;
}

}  // namespace MediaHost
}  // namespace Zeltra

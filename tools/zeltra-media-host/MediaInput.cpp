#include "MediaInput.h"

#include <utility>

namespace Zeltra {
namespace MediaHost {

MediaInput::MediaInput(std::string path) : m_path(std::move(path)) { Open(); }

void MediaInput::Open() {
  m_format.reset();
  m_consumed = false;
  AVFormatContext* opened = nullptr;
  const int openResult = avformat_open_input(&opened, m_path.c_str(), nullptr, nullptr);
  if (openResult < 0) {
    throw MediaError(m_path + ": cannot open: " + AvErrorText(openResult));
  }
  m_format.reset(opened);
  const int infoResult = avformat_find_stream_info(m_format.get(), nullptr);
  if (infoResult < 0) {
    throw MediaError(m_path + ": cannot read the stream information: " + AvErrorText(infoResult));
  }
  m_streamIndex = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (m_streamIndex == AVERROR_STREAM_NOT_FOUND) {
    throw MediaError(m_path + ": no video stream");
  }
  if (m_streamIndex < 0) {
    throw MediaError(m_path + ": cannot choose a video stream: " + AvErrorText(m_streamIndex));
  }
}

bool MediaInput::ReadPacket(AVPacket& packet) {
  for (;;) {
    const int result = av_read_frame(m_format.get(), &packet);
    if (result == AVERROR_EOF) {
      return false;
    }
    if (result < 0) {
      throw MediaError(m_path + ": cannot read a packet: " + AvErrorText(result));
    }
    m_consumed = true;
    if (packet.stream_index == m_streamIndex) {
      return true;
    }
    av_packet_unref(&packet);
  }
}

void MediaInput::Reopen() { Open(); }

}  // namespace MediaHost
}  // namespace Zeltra

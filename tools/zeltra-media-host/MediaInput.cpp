#include "MediaInput.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

namespace Zeltra {
namespace MediaHost {

namespace {

// The options of the decoders that read the stream information, one
// dictionary for each stream, freed with the holder. libavcodec takes at most
// INT_MAX pixels through its options (a larger value fails the open, and the
// stream information would come without decoding).
class StreamOptions {
 public:
  StreamOptions(unsigned streams, std::int64_t maxPixels) : m_options(streams, nullptr) {
    const std::int64_t limit = std::min<std::int64_t>(maxPixels, INT_MAX);
    for (AVDictionary*& options : m_options) {
      if (av_dict_set_int(&options, "max_pixels", limit, 0) < 0) {
        throw std::bad_alloc();
      }
    }
  }
  ~StreamOptions() {
    for (AVDictionary*& options : m_options) {
      av_dict_free(&options);
    }
  }
  StreamOptions(const StreamOptions&) = delete;
  StreamOptions& operator=(const StreamOptions&) = delete;

  AVDictionary** Get() noexcept { return m_options.empty() ? nullptr : m_options.data(); }

 private:
  std::vector<AVDictionary*> m_options;
};

}  // namespace

MediaInput::MediaInput(std::string path, int streamIndex, std::int64_t maxPixels)
    : m_standardInput(path == "-"), m_path(m_standardInput ? "standard input" : std::move(path)) {
  AVFormatContext* opened = nullptr;
  const std::string url = m_standardInput ? "pipe:0" : m_path;
  const int openResult = avformat_open_input(&opened, url.c_str(), nullptr, nullptr);
  if (openResult < 0) {
    throw MediaError(m_path + ": cannot open: " + AvErrorText(openResult));
  }
  m_format.reset(opened);
  StreamOptions options(m_format->nb_streams, maxPixels);
  const int infoResult = avformat_find_stream_info(m_format.get(), options.Get());
  if (infoResult < 0) {
    throw MediaError(m_path + ": cannot read the stream information: " + AvErrorText(infoResult));
  }
  ChooseStream(streamIndex);
}

void MediaInput::ChooseStream(int streamIndex) {
  const unsigned count = m_format->nb_streams;
  for (unsigned index = 0; index < count; ++index) {
    const AVStream& stream = *m_format->streams[index];
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
      continue;
    }
    ++m_choice.m_videoStreams;
    if ((stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
      m_choice.m_attachedPictures.push_back(static_cast<int>(index));
    }
  }
  if (streamIndex != kBestStream) {
    m_choice.m_asked = true;
    if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= count) {
      throw MediaError(m_path + ": no stream #" + std::to_string(streamIndex) + " (the file has " +
                       std::to_string(count) + (count == 1 ? " stream)" : " streams)"));
    }
    const AVMediaType type = m_format->streams[streamIndex]->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_VIDEO) {
      const char* typeName = av_get_media_type_string(type);
      throw MediaError(m_path + ": stream #" + std::to_string(streamIndex) + " is not video but " +
                       (typeName != nullptr ? typeName : "of an unknown type"));
    }
    m_choice.m_index = streamIndex;
    return;
  }
  int best = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (best >= 0 && (m_format->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
    best = AVERROR_STREAM_NOT_FOUND;  // only cover art
  }
  if (best == AVERROR_STREAM_NOT_FOUND) {
    throw MediaError(m_path + ": no video stream" +
                     (m_choice.m_attachedPictures.empty() ? "" : " but attached pictures"));
  }
  if (best < 0) {
    throw MediaError(m_path + ": cannot choose a video stream: " + AvErrorText(best));
  }
  m_choice.m_index = best;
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
    if (packet.stream_index == m_choice.m_index) {
      NoteEnd(packet);
      return true;
    }
    if (m_otherSink && std::find(m_otherStreams.begin(), m_otherStreams.end(),
                                 packet.stream_index) != m_otherStreams.end()) {
      m_otherSink(packet);
    }
    av_packet_unref(&packet);
  }
}

void MediaInput::NoteEnd(const AVPacket& packet) noexcept {
  const std::int64_t start = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (start == AV_NOPTS_VALUE) {
    return;
  }
  std::int64_t duration = packet.duration;
  if (duration <= 0) {
    const AVStream& stream = Stream();
    const AVRational rate =
        stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    duration = rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), stream.time_base) : 0;
  }
  const std::int64_t end = start + duration;
  m_packetsEnd = m_packetsEnd == AV_NOPTS_VALUE ? end : std::max(m_packetsEnd, end);
}

void MediaInput::SetOtherStreams(std::vector<int> streams, PacketSink sink) {
  m_otherStreams = std::move(streams);
  m_otherSink = std::move(sink);
}

}  // namespace MediaHost
}  // namespace Zeltra

// MediaInput: a media file opened with libavformat, reduced to its best
// video stream, read packet by packet and reopened when a trial must start
// again from the beginning.
//
//   MediaInput input("clip.mkv");            // throws MediaError
//   PacketPtr packet = AllocatePacket();
//   while (input.ReadPacket(*packet)) { ...; av_packet_unref(packet.get()); }
//   if (input.Consumed()) input.Reopen();  // back at the first packet
#ifndef ZELTRA_MEDIA_HOST_MEDIAINPUT_H
#define ZELTRA_MEDIA_HOST_MEDIAINPUT_H

#include <string>

#include "FfmpegHandles.h"

namespace Zeltra {
namespace MediaHost {

class MediaInput {
 public:
  // Opens `path`, reads its stream information and picks its best video
  // stream. Throws MediaError naming the file when it cannot be opened, is
  // not media or has no video stream.
  explicit MediaInput(std::string path);

  const std::string& Path() const noexcept { return m_path; }
  const AVFormatContext& Format() const noexcept { return *m_format; }
  const AVStream& Stream() const noexcept { return *m_format->streams[m_streamIndex]; }

  // Reads the next packet of the video stream into `packet` (which the
  // caller unreferences) and returns true, or returns false at the end.
  // Throws MediaError when the file cannot be read.
  bool ReadPacket(AVPacket& packet);

  // Whether a packet has been read since the file was opened.
  bool Consumed() const noexcept { return m_consumed; }

  // Opens the file again, so that the next packet is the first one. Throws
  // as the constructor does.
  void Reopen();

 private:
  void Open();

  std::string m_path;
  InputFormatPtr m_format;
  int m_streamIndex = -1;
  bool m_consumed = false;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_MEDIAINPUT_H

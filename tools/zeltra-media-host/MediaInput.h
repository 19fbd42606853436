// MediaInput: a media file opened with libavformat, reduced to one video
// stream, read packet by packet.
//
//   MediaInput input("clip.mkv", MediaInput::kBestStream);  // throws MediaError
//   PacketPtr packet = AllocatePacket();
//   while (input.ReadPacket(*packet)) { ...; av_packet_unref(packet.get()); }
//
// The stream is the one asked for, or the video stream that FFmpeg judges
// best; attached pictures (cover art) are never chosen by default, and the
// choice says which were left out. The path "-" reads standard input.
// Packets of other streams go to a sink when one is set (a transcode copies
// the audio), and are dropped otherwise. The frames that libavformat
// decodes to read the stream information are held to the decode's limit of
// pixels, so that a stream that declares huge pictures is refused without
// their memory.
#ifndef ZELTRA_MEDIA_HOST_MEDIAINPUT_H
#define ZELTRA_MEDIA_HOST_MEDIAINPUT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FfmpegHandles.h"

namespace Zeltra {
namespace MediaHost {

// Frames larger than this are refused before a decoder allocates them:
// 8192x4320, the largest frame of ordinary video.
constexpr std::int64_t kDefaultMaxPixels = std::int64_t{8192} * 4320;

// Which stream was taken, and why.
struct StreamChoice {
  int m_index = -1;
  bool m_asked = false;                 // chosen with --stream
  int m_videoStreams = 0;               // in the file, attached pictures included
  std::vector<int> m_attachedPictures;  // left out unless asked for
};

class MediaInput {
 public:
  static constexpr int kBestStream = -1;

  // Opens `path`, reads its stream information, decoding no frame of more
  // than `maxPixels`, and takes the video stream `streamIndex`, or the best
  // one. Throws MediaError naming the file when it cannot be opened, is not
  // media, has no video stream or no video stream of that index.
  MediaInput(std::string path, int streamIndex, std::int64_t maxPixels = kDefaultMaxPixels);

  // The path, or "standard input" for "-": for messages.
  const std::string& Path() const noexcept { return m_path; }
  bool IsStandardInput() const noexcept { return m_standardInput; }
  const AVFormatContext& Format() const noexcept { return *m_format; }
  const AVStream& Stream() const noexcept { return *m_format->streams[m_choice.m_index]; }
  const StreamChoice& Choice() const noexcept { return m_choice; }

  // Reads the next packet of the video stream into `packet` (which the
  // caller unreferences) and returns true, or returns false at the end.
  // Throws MediaError when the file cannot be read.
  bool ReadPacket(AVPacket& packet);

  // Where the packets of the video stream read so far end, in the stream's
  // time base: the latest timestamp (presentation, else decoding) plus the
  // packet's duration, one frame at the stream's rate where the container
  // gives none; AV_NOPTS_VALUE before a packet with a timestamp.
  std::int64_t PacketsEnd() const noexcept { return m_packetsEnd; }

  // Gives the packets of `streams` to `sink` while packets are read; the
  // sink takes the packet's reference.
  using PacketSink = std::function<void(AVPacket& packet)>;
  void SetOtherStreams(std::vector<int> streams, PacketSink sink);

 private:
  void ChooseStream(int streamIndex);
  void NoteEnd(const AVPacket& packet) noexcept;

  bool m_standardInput;
  std::string m_path;
  InputFormatPtr m_format;
  StreamChoice m_choice;
  std::int64_t m_packetsEnd = AV_NOPTS_VALUE;
  std::vector<int> m_otherStreams;
  PacketSink m_otherSink;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_MEDIAINPUT_H

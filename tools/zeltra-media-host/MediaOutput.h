// MediaOutput: the encoded stream muxed into the container that the output
// path's extension names (mp4, mkv, ts, mpg, ...), written through
// Core::AtomicFileOutput, so that the file appears whole and durably on
// Finish() and not at all when anything fails before.
//
//   MediaOutput output("clip.mp4");  // the temporary beside clip.mp4
//   output.Start(*encoder);           // the stream and the header
//   output.Write(*packet);            // every packet, in encoder time base
//   output.Finish();                  // trailer, flush, rename into place
//
// libavformat writes through an AVIOContext whose callbacks call the
// AtomicFileOutput's Write and Seek; their errors are kept and reported.
#ifndef ZELTRA_MEDIA_HOST_MEDIAOUTPUT_H
#define ZELTRA_MEDIA_HOST_MEDIAOUTPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <core/AtomicFileOutput.h>

#include "FfmpegHandles.h"
#include "FfmpegLog.h"

namespace Zeltra {
namespace MediaHost {

// Throws MediaError when `output` names the file that `input` names, however
// named (a link, another path, a hard link: the same device and inode), so
// that a run never replaces the file it reads. Silent when either does not
// exist yet or is standard input ("-").
void RefuseOutputThatIsInput(const std::string& output, const std::string& input);

class MediaOutput {
 public:
  // Whether libavformat has a muxer with a video codec for `path`'s extension.
  static bool KnowsContainer(const std::string& path) noexcept;

  // Sets up the muxer and creates the temporary file. Throws MediaError
  // naming the path when either fails.
  explicit MediaOutput(std::string path);
  ~MediaOutput();

  MediaOutput(const MediaOutput&) = delete;
  MediaOutput& operator=(const MediaOutput&) = delete;

  // Throws MediaError naming the container and the codec when the
  // container's muxer says that it cannot hold `codecId` video (a
  // libavcodec codec name), listing the codecs of `others` that it can.
  // Silent when the muxer does not say.
  void CheckHolds(const std::string& codecId, const std::vector<std::string>& others) const;

  // Whether what was written can be thrown away for a fresh output: not
  // when a FIFO is written into as the bytes come.
  bool StartsAgain() const noexcept { return m_file->Seekable(); }

  // Whether encoders must put their global headers in extradata.
  bool WantsGlobalHeader() const noexcept;

  // Whether the container can hold a stream of `parameters` (copied from
  // an input) so that it reads back as what it is: libavformat's muxer does
  // not refuse the codec, writes a header for such a stream alone (at
  // FFmpeg's normal compliance, so not where its support is experimental),
  // and, where the muxer keeps no table of the codecs it takes, its own
  // demuxer reads the stream back with its media type rather than as data.
  bool Takes(const AVCodecParameters& parameters) const;
  // The container's name for people, such as "WebM".
  std::string ContainerName() const;

  // Adds a stream that carries the packets of the input stream `input`
  // unchanged (audio, in a transcode), after the video stream; before
  // Start(). Its timestamps count from `startTime` (AV_TIME_BASE units,
  // AV_NOPTS_VALUE for 0), as the video's do. Returns the number for
  // WriteCopied(). Throws MediaError.
  int AddCopiedStream(const AVStream& input, std::int64_t startTime);

  // Muxes a packet of copied stream `copy`, in its input's time base;
  // takes its reference. Packets that come before Start() wait for it, up
  // to kWaitingBytesLimit. A packet whose decoding timestamp goes back
  // before the last one written, or jumps more than kJumpSeconds past where
  // the stream would go on (a damaged timestamp, or a discontinuity), is
  // moved to follow the packet before, as the ffmpeg program does at a
  // discontinuity, and the packets after it keep that shift until one is
  // in line on its own timestamp again: after a damaged run the stream is
  // back on its own times. A packet presented before it is decoded, which
  // the muxer refuses, is left out. Both are counted (Repairs()). Throws
  // MediaError.
  void WriteCopied(AVPacket& packet, int copy);
  static constexpr int kJumpSeconds = 10;
  struct Repairs {
    std::int64_t m_moved = 0;    // packets written at other times than their own
    std::int64_t m_dropped = 0;  // packets left out
  };
  Repairs CopyRepairs(int copy) const;

  // Whether the copied packets that come belong in the output: not while
  // a first pass reads the input, which the last pass reads again. Those
  // still waiting go when the input is read again (DiscardCopied()).
  void SetCopying(bool copying) noexcept { m_copying = copying; }
  void DiscardCopied() noexcept;
  static constexpr std::size_t kWaitingBytesLimit = std::size_t{64} << 20;

  // Gives the video stream the side data of the input stream `input` that
  // says what its pictures mean: stereo 3D, spherical projection, mastering
  // display and content light level, and the display matrix unless
  // `rotated` (the pictures are turned already). Before Start(). Throws
  // MediaError.
  void CopyPictureSideData(const AVStream& input, bool rotated);

  // Gives the video stream the parameters of the opened `encoder`, writes
  // the container's header and the copied packets that waited. Throws
  // MediaError.
  void Start(const AVCodecContext& encoder);

  // Muxes one packet of the encoder's, in the encoder's time base; sets its
  // duration to one frame when the encoder left it 0. Takes the packet's
  // reference. Throws MediaError.
  void Write(AVPacket& packet);

  // Writes the trailer, flushes, and puts the file in place; returns its
  // size in bytes. Throws MediaError; the target is then left as it was.
  std::uint64_t Finish();

 private:
  static int WriteCallback(void* opaque, std::uint8_t* data, int size) noexcept;
  static std::int64_t SeekCallback(void* opaque, std::int64_t offset, int whence) noexcept;

  // Throws MediaError for `what` with FFmpeg's `code` and what the muxer
  // logged in `log`, or the file's error that caused it.
  [[noreturn]] void Fail(const std::string& what, int code, const LogCapture& log) const;

  struct CopiedStream;
  // Places `packet` of `stream` (in the output stream's time base) after
  // the stream's packets before it, as WriteCopied() says; false when it is
  // to be left out.
  bool FollowOn(AVPacket& packet, CopiedStream& stream) const;

  std::string m_path;
  boost::intrusive_ptr<Core::AtomicFileOutput> m_file;
  std::string m_fileError;  // the last error of a callback
  IoContextPtr m_io;
  OutputFormatPtr m_format;
  AVStream* VideoStream();

  struct CopiedStream {
    AVStream* m_stream = nullptr;
    AVRational m_inputTimeBase{1, 1};
    std::int64_t m_offset = 0;  // the start, in m_inputTimeBase
    // In the output stream's time base: the last packet written, where the
    // next one follows it, and the shift of the packets since a jump.
    std::int64_t m_lastDts = AV_NOPTS_VALUE;
    std::int64_t m_nextDts = AV_NOPTS_VALUE;
    std::int64_t m_shift = 0;
    Repairs m_repairs;
  };

  AVStream* m_stream = nullptr;
  bool m_started = false;
  bool m_copying = true;
  std::vector<CopiedStream> m_copied;
  std::vector<std::pair<PacketPtr, int>> m_waiting;  // copied packets before Start()
  std::size_t m_waitingBytes = 0;
  AVRational m_encoderTimeBase{0, 1};
  std::int64_t m_frameDuration = 1;  // in the encoder's time base
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_MEDIAOUTPUT_H

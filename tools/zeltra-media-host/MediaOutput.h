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

#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <core/AtomicFileOutput.h>

#include "FfmpegHandles.h"

namespace Zeltra {
namespace MediaHost {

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

  // Whether encoders must put their global headers in extradata.
  bool WantsGlobalHeader() const noexcept;

  // Adds the video stream with the parameters of the opened `encoder` and
  // writes the container's header. Throws MediaError.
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

  // Throws MediaError for `what` with FFmpeg's `code`, or the file's error
  // that caused it.
  [[noreturn]] void Fail(const std::string& what, int code) const;

  std::string m_path;
  boost::intrusive_ptr<Core::AtomicFileOutput> m_file;
  std::string m_fileError;  // the last error of a callback
  IoContextPtr m_io;
  OutputFormatPtr m_format;
  AVStream* m_stream = nullptr;
  AVRational m_encoderTimeBase{0, 1};
  std::int64_t m_frameDuration = 1;  // in the encoder's time base
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_MEDIAOUTPUT_H

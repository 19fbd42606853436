// FrameWriter: the decoded frames of one video stream written to a file in
// the format that the file's extension names, through
// Core::AtomicFileOutput, so that the file appears whole and durably on
// Finish() and a file already there stays as it was when anything fails
// before.
//
//   std::unique_ptr<FrameWriter> writer = FrameWriter::Create("out.framemd5");
//   writer->Start(input.Format(), input.Stream());
//   writer->Write(*frame);                      // every frame, in output order
//   const FramesOut written = writer->Finish();
//
// The formats: ".framemd5", one line of checksum per frame as the ffmpeg
// program writes it (FrameMd5Writer), and ".y4m", the planes themselves
// (Y4mWriter). Both take the frames exactly as the decoder gave them, their
// planes packed without padding; frames in hardware memory, and a change of
// size or pixel format in the middle of the stream, are refused.
#ifndef ZELTRA_MEDIA_HOST_FRAMEWRITER_H
#define ZELTRA_MEDIA_HOST_FRAMEWRITER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <core/AtomicFileOutput.h>

#include "FfmpegHandles.h"
#include "JobLog.h"

namespace Zeltra {
namespace MediaHost {

class FrameWriter {
 public:
  // The extensions of the formats, as `--output` lists them.
  static const std::vector<std::string>& Extensions();
  // Whether `path`'s extension names one of the formats.
  static bool KnowsFormat(const std::string& path);
  // The writer for `path`. Throws MediaError when its extension names no
  // format. The file is created only with the first frame.
  static std::unique_ptr<FrameWriter> Create(const std::string& path);

  virtual ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // The stream the frames come from, once before the first frame;
  // `transposed` when its frames come with rows and columns exchanged
  // (PictureRotation), and so with the inverse of its aspect ratio.
  void Start(const AVFormatContext& format, const AVStream& stream, bool transposed = false);

  // Adds one decoded frame. Throws MediaError naming the output and the
  // input when the frame cannot be written; the target is then left as it
  // was.
  void Write(const AVFrame& frame);

  // Puts the file in place and says what was written. Throws MediaError.
  FramesOut Finish();

 protected:
  FrameWriter(std::string path, std::string format);

  // What the format needs to know of the stream: its timing and the sample
  // aspect ratio of its frames where it states one, `streamAspectRatio`.
  virtual void Begin(const AVFormatContext& format, const AVStream& stream,
                     AVRational streamAspectRatio) = 0;
  // Writes the file's header for frames like `first`; refuses (Refuse)
  // frames that the format cannot hold.
  virtual void WriteHeader(const AVFrame& first) = 0;
  // Writes one frame whose planes, packed, are `planes`. Returns false when
  // the format leaves the frame out.
  virtual bool WriteFrame(const AVFrame& frame, const std::vector<std::uint8_t>& planes) = 0;

  // Appends to the file.
  void Put(const void* data, std::size_t size);
  void Put(const std::string& text);
  // Throws MediaError "OUTPUT: cannot write the frames of INPUT: `why`".
  [[noreturn]] void Refuse(const std::string& why) const;

 private:
  // Packs the planes of `frame` into m_planes, as the ffmpeg program's
  // rawvideo encoder does.
  void Pack(const AVFrame& frame);
  // Refuses frames the writers cannot take, or that differ from the first.
  void Check(const AVFrame& frame) const;

  std::string m_path;
  std::string m_input;  // the input file, for the messages
  boost::intrusive_ptr<Core::AtomicFileOutput> m_file;
  std::vector<std::uint8_t> m_planes;
  int m_width = 0;
  int m_height = 0;
  int m_pixelFormat = -1;  // of the first frame; -1 before it
  FramesOut m_written;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_FRAMEWRITER_H

#include "FrameWriter.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <core/StreamError.h>

#include "FrameMd5Writer.h"
#include "Y4mWriter.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// The extension of `path` after its last dot, lower case; empty when none.
std::string Extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return {};
  }
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
  return extension;
}

std::string PixelFormatName(int format) {
  const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
  return name != nullptr ? name : "unknown (" + std::to_string(format) + ")";
}

// "64x48 yuv420p"
std::string DescribeFrame(const AVFrame& frame) {
  return std::to_string(frame.width) + "x" + std::to_string(frame.height) + " " +
         PixelFormatName(frame.format);
}

}  // namespace

const std::vector<std::string>& FrameWriter::Extensions() {
  static const std::vector<std::string> kExtensions{FrameMd5Writer::kExtension,
                                                    Y4mWriter::kExtension};
  return kExtensions;
}

bool FrameWriter::KnowsFormat(const std::string& path) {
  const std::vector<std::string>& known = Extensions();
  return std::find(known.begin(), known.end(), Extension(path)) != known.end();
}

std::unique_ptr<FrameWriter> FrameWriter::Create(const std::string& path) {
  const std::string extension = Extension(path);
  if (extension == FrameMd5Writer::kExtension) {
    return std::make_unique<FrameMd5Writer>(path);
  }
  if (extension == Y4mWriter::kExtension) {
    return std::make_unique<Y4mWriter>(path);
  }
  throw MediaError(path + ": no format of frames is named by its extension");
}

FrameWriter::FrameWriter(std::string path, std::string format) : m_path(std::move(path)) {
  m_written.m_file = m_path;
  m_written.m_format = std::move(format);
}

FrameWriter::~FrameWriter() = default;

void FrameWriter::Start(const AVFormatContext& format, const AVStream& stream, bool transposed) {
  m_input = format.url != nullptr ? format.url : "the input";
  const AVRational aspect = stream.sample_aspect_ratio;
  Begin(format, stream, transposed && aspect.num > 0 ? av_inv_q(aspect) : aspect);
}

void FrameWriter::Refuse(const std::string& why) const {
  throw MediaError(m_path + ": cannot write the frames of " + m_input + ": " + why);
}

void FrameWriter::Check(const AVFrame& frame) const {
  const AVPixFmtDescriptor* descriptor =
      av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  if (descriptor == nullptr) {
    Refuse("the decoder gave a frame without a pixel format");
  }
  if (frame.hw_frames_ctx != nullptr || (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0) {
    Refuse(std::string("its frames are in hardware memory (pixel format ") + descriptor->name +
           "); only frames in main memory can be written");
  }
  if (m_pixelFormat >= 0 &&
      (frame.format != m_pixelFormat || frame.width != m_width || frame.height != m_height)) {
    Refuse("frame " + std::to_string(m_written.m_frames + m_written.m_leftOut + 1) + " is " +
           DescribeFrame(frame) + ", the first was " + std::to_string(m_width) + "x" +
           std::to_string(m_height) + " " + PixelFormatName(m_pixelFormat) +
           ": a file of frames keeps the size and pixel format of its first frame");
  }
}

void FrameWriter::Pack(const AVFrame& frame) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const int size = av_image_get_buffer_size(format, frame.width, frame.height, 1);
  if (size < 0) {
    Refuse("libavutil cannot lay out frames of " + DescribeFrame(frame) + ": " + AvErrorText(size));
  }
  m_planes.resize(static_cast<std::size_t>(size));
  const int copied = av_image_copy_to_buffer(m_planes.data(), size, frame.data, frame.linesize,
                                             format, frame.width, frame.height, 1);
  if (copied < 0) {
    Refuse("cannot copy the planes of a frame of " + DescribeFrame(frame) + ": " +
           AvErrorText(copied));
  }
}

void FrameWriter::Write(const AVFrame& frame) {
  Check(frame);
  Pack(frame);
  try {
    if (m_pixelFormat < 0) {
      m_pixelFormat = frame.format;
      m_width = frame.width;
      m_height = frame.height;
      m_file = new Core::AtomicFileOutput(m_path, Core::SpecialFiles::kWriteInto);
      WriteHeader(frame);
    }
    if (WriteFrame(frame, m_planes)) {
      ++m_written.m_frames;
    } else {
      ++m_written.m_leftOut;
    }
  } catch (const Core::StreamError& error) {
    throw MediaError(m_path + ": " + error.what());
  }
}

void FrameWriter::Put(const void* data, std::size_t size) {
  m_file->Write(data, size);
  m_written.m_bytes += size;
}

void FrameWriter::Put(const std::string& text) { Put(text.data(), text.size()); }

FramesOut FrameWriter::Finish() {
  if (!m_file) {
    Refuse("no frame was decoded");
  }
  try {
    m_file->Commit();
  } catch (const Core::StreamError& error) {
    throw MediaError(m_path + ": " + error.what());
  }
  return m_written;
}

}  // namespace MediaHost
}  // namespace Zeltra

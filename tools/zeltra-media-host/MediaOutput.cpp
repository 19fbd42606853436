#include "MediaOutput.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <new>
#include <utility>

#include <core/StreamError.h>

#include "CodecTable.h"

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr int kIoBufferSize = 64 * 1024;

// 1 when the muxer holds the codec, 0 when it does not, negative when it
// does not say.
int Holds(const AVOutputFormat& format, const std::string& codecId) {
  return avformat_query_codec(&format, LibavcodecId(codecId), FF_COMPLIANCE_NORMAL);
}

}  // namespace

void RefuseOutputThatIsInput(const std::string& output, const std::string& input) {
  struct stat out {};
  struct stat in {};
  if (input != "-" && ::stat(output.c_str(), &out) == 0 && ::stat(input.c_str(), &in) == 0 &&
      out.st_dev == in.st_dev && out.st_ino == in.st_ino) {
    throw MediaError(output + ": is the input " + input +
                     " (the same file), which the output would replace; name another output");
  }
}

bool MediaOutput::KnowsContainer(const std::string& path) noexcept {
  const AVOutputFormat* format = av_guess_format(nullptr, path.c_str(), nullptr);
  return format != nullptr && format->video_codec != AV_CODEC_ID_NONE;
}

MediaOutput::MediaOutput(std::string path) : m_path(std::move(path)) {
  AVFormatContext* format = nullptr;
  const int allocated = avformat_alloc_output_context2(&format, nullptr, nullptr, m_path.c_str());
  if (allocated < 0) {
    throw MediaError(m_path +
                     ": cannot tell the container from the name: " + AvErrorText(allocated));
  }
  m_format.reset(format);

  try {
    m_file = new Core::AtomicFileOutput(m_path, Core::SpecialFiles::kWriteInto);
  } catch (const Core::StreamError& error) {
    throw MediaError(m_path + ": " + error.what());
  }

  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) {
    throw std::bad_alloc();
  }
  m_io.reset(
      avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &WriteCallback, &SeekCallback));
  if (!m_io) {
    av_free(buffer);
    throw std::bad_alloc();
  }
  // A muxer that must go back in its file (MP4's index) then says that it
  // cannot write into a FIFO, instead of failing at its first seek.
  if (!m_file->Seekable()) {
    m_io->seekable = 0;
  }
  m_format->pb = m_io.get();
  m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
}

MediaOutput::~MediaOutput() = default;

void MediaOutput::CheckHolds(const std::string& codecId,
                             const std::vector<std::string>& others) const {
  const AVOutputFormat& format = *m_format->oformat;
  if (Holds(format, codecId) != 0) {
    return;
  }
  std::vector<std::string> held;
  std::copy_if(others.begin(), others.end(), std::back_inserter(held),
               [&](const std::string& other) { return Holds(format, other) == 1; });
  std::string takes;
  for (const std::string& other : held) {
    takes += (takes.empty() ? "" : ", ") + other;
  }
  throw MediaError(m_path + ": " + ContainerName() + " cannot hold " + codecId + " video" +
                   (takes.empty() ? std::string()
                                  : " (libavformat's " + std::string(format.name) +
                                        " muxer takes " + takes + " of the codecs here)"));
}

bool MediaOutput::WantsGlobalHeader() const noexcept {
  return (m_format->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

int MediaOutput::WriteCallback(void* opaque, std::uint8_t* data, int size) noexcept {
  auto* self = static_cast<MediaOutput*>(opaque);
  try {
    self->m_file->Write(data, static_cast<std::size_t>(size));
    return size;
  } catch (const std::exception& error) {
    self->m_fileError = error.what();
    return AVERROR(EIO);
  }
}

std::int64_t MediaOutput::SeekCallback(void* opaque, std::int64_t offset, int whence) noexcept {
  auto* self = static_cast<MediaOutput*>(opaque);
  try {
    if ((whence & AVSEEK_SIZE) != 0) {
      const std::int64_t position = self->m_file->Seek(0, SEEK_CUR);
      const std::int64_t size = self->m_file->Seek(0, SEEK_END);
      self->m_file->Seek(position, SEEK_SET);
      return size;
    }
    return self->m_file->Seek(offset, whence & ~AVSEEK_FORCE);
  } catch (const std::exception& error) {
    self->m_fileError = error.what();
    return AVERROR(EIO);
  }
}

void MediaOutput::Fail(const std::string& what, int code) const {
  throw MediaError(m_path + ": " + what + ": " +
                   (m_fileError.empty() ? AvErrorText(code) : m_fileError));
}

std::string MediaOutput::ContainerName() const {
  const AVOutputFormat& format = *m_format->oformat;
  return format.long_name != nullptr ? format.long_name : format.name;
}

bool MediaOutput::Takes(AVCodecID codec) const noexcept {
  return avformat_query_codec(m_format->oformat, codec, FF_COMPLIANCE_NORMAL) != 0;
}

AVStream* MediaOutput::VideoStream() {
  if (m_stream == nullptr) {
    m_stream = avformat_new_stream(m_format.get(), nullptr);
    if (m_stream == nullptr) {
      throw std::bad_alloc();
    }
  }
  return m_stream;
}

int MediaOutput::AddCopiedStream(const AVStream& input, std::int64_t startTime) {
  VideoStream();  // the video comes first
  AVStream* stream = avformat_new_stream(m_format.get(), nullptr);
  if (stream == nullptr) {
    throw std::bad_alloc();
  }
  const int copied = avcodec_parameters_copy(stream->codecpar, input.codecpar);
  if (copied < 0) {
    Fail("cannot take the parameters of stream #" + std::to_string(input.index), copied);
  }
  stream->codecpar->codec_tag = 0;  // the container's own tag for the codec
  stream->time_base = input.time_base;
  const std::int64_t offset =
      startTime == AV_NOPTS_VALUE
          ? 0
          : av_rescale_q(startTime, AVRational{1, AV_TIME_BASE}, input.time_base);
  m_copied.push_back({stream, input.time_base, offset});
  return static_cast<int>(m_copied.size()) - 1;
}

void MediaOutput::DiscardCopied() noexcept {
  m_waiting.clear();
  m_waitingBytes = 0;
}

void MediaOutput::WriteCopied(AVPacket& packet, int copy) {
  if (!m_copying) {
    return;
  }
  if (!m_started) {
    m_waitingBytes += static_cast<std::size_t>(packet.size);
    if (m_waitingBytes > kWaitingBytesLimit) {
      throw MediaError(m_path + ": the packets copied before the first video packet outgrew " +
                       std::to_string(kWaitingBytesLimit >> 20) + " MiB");
    }
    PacketPtr waiting = AllocatePacket();
    av_packet_move_ref(waiting.get(), &packet);
    m_waiting.emplace_back(std::move(waiting), copy);
    return;
  }
  const CopiedStream& stream = m_copied.at(static_cast<std::size_t>(copy));
  if (packet.pts != AV_NOPTS_VALUE) {
    packet.pts -= stream.m_offset;
  }
  if (packet.dts != AV_NOPTS_VALUE) {
    packet.dts -= stream.m_offset;
  }
  av_packet_rescale_ts(&packet, stream.m_inputTimeBase, stream.m_stream->time_base);
  packet.stream_index = stream.m_stream->index;
  packet.pos = -1;
  const int written = av_interleaved_write_frame(m_format.get(), &packet);
  if (written < 0) {
    Fail("cannot write a packet of stream #" + std::to_string(stream.m_stream->index), written);
  }
}

void MediaOutput::Start(const AVCodecContext& encoder) {
  VideoStream();
  const int copied = avcodec_parameters_from_context(m_stream->codecpar, &encoder);
  if (copied < 0) {
    Fail("cannot take the encoder's parameters", copied);
  }
  m_stream->time_base = encoder.time_base;
  m_stream->avg_frame_rate = encoder.framerate;
  m_encoderTimeBase = encoder.time_base;
  m_frameDuration =
      std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(encoder.framerate), encoder.time_base));
  const int written = avformat_write_header(m_format.get(), nullptr);
  if (written < 0) {
    Fail(m_file->Seekable() ? "cannot write the container's header"
                            : "cannot write the container's header into a FIFO, in which " +
                                  ContainerName() + " cannot go back",
         written);
  }
  m_started = true;
  for (auto& [packet, copy] : m_waiting) {
    WriteCopied(*packet, copy);
  }
  m_waiting.clear();
}

void MediaOutput::Write(AVPacket& packet) {
  if (packet.duration == 0) {
    packet.duration = m_frameDuration;
  }
  av_packet_rescale_ts(&packet, m_encoderTimeBase, m_stream->time_base);
  packet.stream_index = m_stream->index;
  const int written = av_interleaved_write_frame(m_format.get(), &packet);
  if (written < 0) {
    Fail("cannot write a packet", written);
  }
}

std::uint64_t MediaOutput::Finish() {
  const int trailer = av_write_trailer(m_format.get());
  if (trailer < 0) {
    Fail("cannot write the container's trailer", trailer);
  }
  avio_flush(m_io.get());
  if (m_io->error < 0) {
    Fail("cannot write", m_io->error);
  }
  try {
    // A FIFO has no end to seek to: its size is what went into it.
    const std::int64_t size =
        m_file->Seekable() ? m_file->Seek(0, SEEK_END) : avio_tell(m_io.get());
    m_file->Commit();
    return static_cast<std::uint64_t>(size);
  } catch (const Core::StreamError& error) {
    throw MediaError(m_path + ": " + error.what());
  }
}

}  // namespace MediaHost
}  // namespace Zeltra

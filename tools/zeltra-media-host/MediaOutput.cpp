#include "MediaOutput.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

#include <core/StreamError.h>

#include "CodecTable.h"

extern "C" {
#include <libavutil/common.h>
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

// The bytes a trial muxer wrote into memory, and a reader of them.
struct MemoryFile {
  std::vector<std::uint8_t> m_bytes;
  std::size_t m_position = 0;

  static int Read(void* opaque, std::uint8_t* data, int size) noexcept {
    auto* self = static_cast<MemoryFile*>(opaque);
    const std::size_t left = self->m_bytes.size() - self->m_position;
    const std::size_t count = std::min(left, static_cast<std::size_t>(size));
    if (count == 0) {
      return AVERROR_EOF;
    }
    std::copy_n(self->m_bytes.begin() + static_cast<std::ptrdiff_t>(self->m_position), count, data);
    self->m_position += count;
    return static_cast<int>(count);
  }
};

struct DynamicBufferCloser {
  void operator()(AVIOContext* io) const noexcept {
    std::uint8_t* bytes = nullptr;
    avio_close_dyn_buf(io, &bytes);
    av_free(bytes);
  }
};

// Writes a stream of `parameters` alone with `format` into memory: its
// header, one packet of zeros and the trailer. Null when the muxer refuses
// the header; the bytes otherwise (empty when it refused the rest).
std::unique_ptr<MemoryFile> TrialMux(const AVOutputFormat& format,
                                     const AVCodecParameters& parameters) {
  AVFormatContext* allocated = nullptr;
  if (avformat_alloc_output_context2(&allocated, &format, nullptr, nullptr) < 0) {
    throw std::bad_alloc();
  }
  const OutputFormatPtr trial(allocated);
  AVStream* stream = avformat_new_stream(trial.get(), nullptr);
  if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, &parameters) < 0) {
    throw std::bad_alloc();
  }
  stream->codecpar->codec_tag = 0;
  stream->time_base = AVRational{1, parameters.sample_rate > 0 ? parameters.sample_rate : 90000};
  if (avio_open_dyn_buf(&trial->pb) < 0) {
    throw std::bad_alloc();
  }
  const std::unique_ptr<AVIOContext, DynamicBufferCloser> io(trial->pb);
  if (avformat_write_header(trial.get(), nullptr) < 0) {
    return nullptr;
  }
  auto file = std::make_unique<MemoryFile>();
  constexpr int kTrialPacketBytes = 64;
  const PacketPtr packet = AllocatePacket();
  if (av_new_packet(packet.get(), kTrialPacketBytes) < 0) {
    throw std::bad_alloc();
  }
  std::fill_n(packet->data, kTrialPacketBytes, 0);
  packet->pts = 0;
  packet->dts = 0;
  packet->duration = 1;
  packet->stream_index = 0;
  if (av_write_frame(trial.get(), packet.get()) < 0 || av_write_trailer(trial.get()) < 0) {
    return file;
  }
  std::uint8_t* bytes = nullptr;
  const int size = avio_get_dyn_buf(trial->pb, &bytes);
  file->m_bytes.assign(bytes, bytes + std::max(size, 0));
  return file;
}

// The media type of the first stream that `name`'s demuxer reads from
// `file`; AVMEDIA_TYPE_UNKNOWN when it reads none or there is no such
// demuxer.
AVMediaType ReadBackType(const char* name, MemoryFile& file) {
  const AVInputFormat* demuxer = av_find_input_format(name);
  if (demuxer == nullptr || file.m_bytes.empty()) {
    return AVMEDIA_TYPE_UNKNOWN;
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) {
    throw std::bad_alloc();
  }
  const IoContextPtr io(
      avio_alloc_context(buffer, kIoBufferSize, 0, &file, &MemoryFile::Read, nullptr, nullptr));
  if (!io) {
    av_free(buffer);
    throw std::bad_alloc();
  }
  AVFormatContext* opened = avformat_alloc_context();
  if (opened == nullptr) {
    throw std::bad_alloc();
  }
  opened->pb = io.get();
  opened->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_open_input(&opened, nullptr, demuxer, nullptr) < 0) {
    return AVMEDIA_TYPE_UNKNOWN;  // it freed the context
  }
  const InputFormatPtr input(opened);
  if (avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams == 0) {
    return AVMEDIA_TYPE_UNKNOWN;
  }
  return input->streams[0]->codecpar->codec_type;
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

void MediaOutput::Fail(const std::string& what, int code, const LogCapture& log) const {
  throw MediaError(m_path + ": " + what + ": " +
                   (m_fileError.empty() ? FailureReason(code, log) : m_fileError));
}

std::string MediaOutput::ContainerName() const {
  const AVOutputFormat& format = *m_format->oformat;
  return format.long_name != nullptr ? format.long_name : format.name;
}

bool MediaOutput::Takes(const AVCodecParameters& parameters) const {
  const AVOutputFormat& format = *m_format->oformat;
  const int holds = avformat_query_codec(&format, parameters.codec_id, FF_COMPLIANCE_NORMAL);
  if (holds == 0) {
    return false;
  }
  // What the trial muxer and its demuxer log is theirs, not a decoder's.
  const LogCapture quiet;
  const std::unique_ptr<MemoryFile> written = TrialMux(format, parameters);
  if (!written) {
    return false;
  }
  // A muxer without a table of codecs may write one it has no stream type
  // for as private data, which nothing reads back as audio.
  return holds > 0 || ReadBackType(format.name, *written) != AVMEDIA_TYPE_DATA;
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
  const LogCapture log(m_format.get());
  const int copied = avcodec_parameters_copy(stream->codecpar, input.codecpar);
  if (copied < 0) {
    Fail("cannot take the parameters of stream #" + std::to_string(input.index), copied, log);
  }
  stream->codecpar->codec_tag = 0;  // the container's own tag for the codec
  stream->time_base = input.time_base;
  const std::int64_t offset =
      startTime == AV_NOPTS_VALUE
          ? 0
          : av_rescale_q(startTime, AVRational{1, AV_TIME_BASE}, input.time_base);
  CopiedStream copy;
  copy.m_stream = stream;
  copy.m_inputTimeBase = input.time_base;
  copy.m_offset = offset;
  m_copied.push_back(copy);
  return static_cast<int>(m_copied.size()) - 1;
}

void MediaOutput::CopyPictureSideData(const AVStream& input, bool rotated) {
  AVStream* stream = VideoStream();
  for (int index = 0; index < input.nb_side_data; ++index) {
    const AVPacketSideData& side = input.side_data[index];
    const bool meaning = side.type == AV_PKT_DATA_STEREO3D || side.type == AV_PKT_DATA_SPHERICAL ||
                         side.type == AV_PKT_DATA_MASTERING_DISPLAY_METADATA ||
                         side.type == AV_PKT_DATA_CONTENT_LIGHT_LEVEL ||
                         (side.type == AV_PKT_DATA_DISPLAYMATRIX && !rotated);
    if (!meaning) {
      continue;
    }
    std::uint8_t* data = av_stream_new_side_data(stream, side.type, side.size);
    if (data == nullptr) {
      throw std::bad_alloc();
    }
    std::copy_n(side.data, side.size, data);
  }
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
  CopiedStream& stream = m_copied.at(static_cast<std::size_t>(copy));
  if (packet.pts != AV_NOPTS_VALUE) {
    packet.pts -= stream.m_offset;
  }
  if (packet.dts != AV_NOPTS_VALUE) {
    packet.dts -= stream.m_offset;
  }
  av_packet_rescale_ts(&packet, stream.m_inputTimeBase, stream.m_stream->time_base);
  if ((m_format->oformat->flags & AVFMT_NOTIMESTAMPS) == 0 && !FollowOn(packet, stream)) {
    av_packet_unref(&packet);
    return;
  }
  packet.stream_index = stream.m_stream->index;
  packet.pos = -1;
  const LogCapture log(m_format.get());
  const int written = av_interleaved_write_frame(m_format.get(), &packet);
  if (written < 0) {
    Fail("cannot write a packet of stream #" + std::to_string(stream.m_stream->index), written,
         log);
  }
}

bool MediaOutput::FollowOn(AVPacket& packet, CopiedStream& stream) const {
  if (packet.dts == AV_NOPTS_VALUE) {
    return true;  // the muxer's to place
  }
  const bool strict = (m_format->oformat->flags & AVFMT_TS_NONSTRICT) == 0;
  if (stream.m_lastDts != AV_NOPTS_VALUE) {
    const std::int64_t jump =
        av_rescale_q(kJumpSeconds, AVRational{1, 1}, stream.m_stream->time_base);
    const auto inLine = [&](std::int64_t dts) {
      return (dts > stream.m_lastDts || (!strict && dts == stream.m_lastDts)) &&
             dts <= av_sat_add64(stream.m_nextDts, jump);
    };
    std::int64_t shift = 0;
    if (!inLine(packet.dts)) {
      shift = inLine(av_sat_add64(packet.dts, stream.m_shift))
                  ? stream.m_shift
                  : av_sat_sub64(stream.m_nextDts, packet.dts);
    }
    stream.m_shift = shift;
    if (shift != 0) {
      packet.dts = av_sat_add64(packet.dts, shift);
      if (packet.pts != AV_NOPTS_VALUE) {
        packet.pts = av_sat_add64(packet.pts, shift);
      }
      ++stream.m_repairs.m_moved;
    }
  }
  if (packet.pts != AV_NOPTS_VALUE && packet.pts < packet.dts) {
    ++stream.m_repairs.m_dropped;
    return false;
  }
  stream.m_lastDts = packet.dts;
  stream.m_nextDts =
      av_sat_add64(packet.dts, std::max<std::int64_t>(packet.duration, strict ? 1 : 0));
  return true;
}

MediaOutput::Repairs MediaOutput::CopyRepairs(int copy) const {
  return m_copied.at(static_cast<std::size_t>(copy)).m_repairs;
}

void MediaOutput::Start(const AVCodecContext& encoder) {
  VideoStream();
  const LogCapture log(m_format.get());
  const int copied = avcodec_parameters_from_context(m_stream->codecpar, &encoder);
  if (copied < 0) {
    Fail("cannot take the encoder's parameters", copied, log);
  }
  m_stream->time_base = encoder.time_base;
  m_stream->sample_aspect_ratio = encoder.sample_aspect_ratio;
  m_stream->avg_frame_rate = encoder.framerate;
  m_encoderTimeBase = encoder.time_base;
  m_frameDuration =
      std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(encoder.framerate), encoder.time_base));
  const int written = avformat_write_header(m_format.get(), nullptr);
  if (written < 0) {
    Fail(m_file->Seekable() ? "cannot write the container's header"
                            : "cannot write the container's header into a FIFO, in which " +
                                  ContainerName() + " cannot go back",
         written, log);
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
  const LogCapture log(m_format.get());
  const int written = av_interleaved_write_frame(m_format.get(), &packet);
  if (written < 0) {
    Fail("cannot write a packet", written, log);
  }
}

std::uint64_t MediaOutput::Finish() {
  const LogCapture log(m_format.get());
  const int trailer = av_write_trailer(m_format.get());
  if (trailer < 0) {
    Fail("cannot write the container's trailer", trailer, log);
  }
  avio_flush(m_io.get());
  if (m_io->error < 0) {
    Fail("cannot write", m_io->error, log);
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

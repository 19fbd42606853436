// The host's side of the worker protocol, the decoder workers' messages
// (WorkerProtocol.h) and the encoder workers' (EncoderProtocol.h): a
// message from a worker is input like any other. An input is a message's
// type (4 bytes), the number of descriptors passed with it (1 byte, modulo
// 3) and its body. Whatever the parser accepts, the planes of a frame it
// accepts must lie within its buffer: the fuzzer reads every one of them
// from a buffer of that size, where AddressSanitizer sees a read beyond it.
// A packet or an opened encoder it accepts is put onto a packet and a
// codec context, and the muxer's parameters are taken from that context,
// as the host does.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include "EncoderProtocol.h"
#include "WorkerProtocol.h"

namespace {

// Frames of more pixels, or buffers of more bytes, are checked but not read.
constexpr std::int64_t kMostPixels = std::int64_t{1} << 22;
constexpr std::uint64_t kMostBytes = std::uint64_t{32} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Zeltra::MediaHost;
  if (size < 5) {
    return 0;
  }
  std::uint32_t type = 0;
  std::memcpy(&type, data, sizeof type);
  const int fds = data[4] % 3;
  if (type == static_cast<std::uint32_t>(MessageType::kEncodedPacket) ||
      type == static_cast<std::uint32_t>(MessageType::kEncoderReply)) {
    EncoderReply encoderReply;
    EncodedPacket packet;
    if (!ParseEncoderMessage(type, data + 5, size - 5, fds, encoderReply, packet).empty()) {
      return 0;
    }
    if (type == static_cast<std::uint32_t>(MessageType::kEncodedPacket)) {
      AVPacket* taken = av_packet_alloc();
      if (ApplyPacket(packet, *taken) == 0) {
        av_packet_unref(taken);
      }
      av_packet_free(&taken);
    } else if (encoderReply.m_kind == EncoderReplyKind::kOpened && encoderReply.m_code == 0) {
      AVCodecContext* context = avcodec_alloc_context3(nullptr);
      AVCodecParameters* parameters = avcodec_parameters_alloc();
      if (ApplyOpened(encoderReply.m_opened, *context) == 0) {
        avcodec_parameters_from_context(parameters, context);
      }
      avcodec_parameters_free(&parameters);
      avcodec_free_context(&context);
    }
    return 0;
  }
  WorkerReply reply;
  if (!ParseWorkerMessage(type, data + 5, size - 5, fds, reply).empty() ||
      reply.m_kind != ReplyKind::kFrame) {
    return 0;
  }
  const WorkerFrame& frame = reply.m_frame;
  const std::uint64_t bytes = frame.m_bufferBytes != 0 ? frame.m_bufferBytes : 1 << 16;
  if (bytes > kMostBytes || !CheckFrameBuffer(frame, bytes, kMostPixels).empty()) {
    return 0;
  }
  std::vector<std::uint8_t> buffer(bytes);
  std::array<std::uint8_t*, 4> planes{};
  PlanePointers(frame, buffer.data(), planes);
  AVFrame* copy = av_frame_alloc();
  copy->width = frame.m_width;
  copy->height = frame.m_height;
  copy->format = frame.m_format;
  if (av_frame_get_buffer(copy, 0) == 0) {
    av_image_copy(copy->data, copy->linesize, const_cast<const std::uint8_t**>(planes.data()),
                  frame.m_linesizes.data(), static_cast<AVPixelFormat>(frame.m_format),
                  frame.m_width, frame.m_height);
  }
  av_frame_free(&copy);
  return 0;
}

/*
 * Runs one encoder for a host that steers it by messages over a socket. Run takes a message at a
 * time and hands it to Open, EncodeFrame or Inject, or starts the flush itself; encoder failures
 * go back as reply codes, while a malformed or out-of-turn message ends the loop with a
 * bad-request status. Frames are not copied through the socket: their planes point into shared
 * memory that the worker maps once and reuses. FFmpeg's reference counting tells when a buffer is
 * free again, and ReleaseBuffer collects those indices for the next reply that Send makes.
 */
#include "EncoderWorker.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "EncoderProtocol.h"
#include "ExitStatus.h"
#include "WorkerChannel.h"
#include "WorkerProcess.h"

namespace Zeltra {
namespace MediaHost {
namespace {

// The frame buffers that the encoder let go since the last reply, from
// whichever of its threads let them go.
std::mutex gReleasedMutex;
// Global because FFmpeg's free callback gets no Worker to reach. Touched only with gReleasedMutex
// held: ReleaseBuffer appends, Send empties.
std::vector<std::uint32_t> gReleased;

// The index of each buffer, which its frames' buffer references point to.
const std::array<std::uint32_t, kMostFrameBuffers> kBufferIndices = [] {
  std::array<std::uint32_t, kMostFrameBuffers> indices{};
  for (std::uint32_t index = 0; index < kMostFrameBuffers; ++index) {
    indices[index] = index;
  }
  return indices;
}();

// Called by FFmpeg when the last reference to a frame's buffer goes, possibly on an encoder
// thread. It only notes the index; the memory stays mapped, so a later frame can use the same
// buffer without a new descriptor.
void ReleaseBuffer(void* opaque, std::uint8_t* /*data*/) {
  const std::lock_guard<std::mutex> lock(gReleasedMutex);
  gReleased.push_back(*static_cast<const std::uint32_t*>(opaque));
}

// One shared frame buffer; a null m_map means that the host has not yet given memory for that
// index.
struct Mapping {
  void* m_map = nullptr;
  std::uint64_t m_bytes = 0;
};

class Worker {
 public:
  explicit Worker(int socket)
      : m_socket(socket), m_packet(av_packet_alloc()), m_buffers(kMostFrameBuffers) {}

  ~Worker() {
    avcodec_free_context(&m_context);
    av_packet_free(&m_packet);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Returns the exit status. A false `good` means that the host broke the message protocol, which
  // ends the worker; an encoder that merely fails is reported in a reply and the loop goes on.
  int Run() {
    if (m_packet == nullptr) {
      return Tools::kWorkerExitBadRequest;
    }
    std::uint32_t type = 0;
    std::string body;
    std::vector<int> fds;
    for (;;) {
      fds.clear();
      if (!ReceiveFromHost(m_socket, type, body, &fds)) {
        CloseAll(fds);
        return Tools::kExitSuccess;  // the host is gone
      }
      bool good = true;
      switch (static_cast<MessageType>(type)) {
        case MessageType::kEncoderOpen:
          // One encoder at a time: a second open while a context exists is a bad request. After a
          // failed open the context is null again, so another open is accepted.
          good = fds.empty() && m_context == nullptr && Open(body);
          break;
        case MessageType::kEncodeFrame:
          good = m_context != nullptr && EncodeFrame(body, fds);
          break;
        case MessageType::kFlush:
          good = m_context != nullptr && fds.empty();
          if (good) {
            // A null frame puts the encoder into draining, so Encoded then receives the delayed
            // packets up to AVERROR_EOF and replies kEnd.
            Encoded(avcodec_send_frame(m_context, nullptr));
          }
          break;
        case MessageType::kInject:
          good = fds.empty() && Inject(body);
          break;
        case MessageType::kClose: {
          CloseAll(fds);
          // Closing the encoder completes a statistics file it writes.
          avcodec_free_context(&m_context);
          EncoderReply done;
          done.m_kind = EncoderReplyKind::kDone;
          EndAfterClose(MessageType::kEncoderReply, EncodeEncoderReply(done));
        }
        default:
          good = false;
          break;
      }
      // The descriptors belong to the worker once received. Closing one that EncodeFrame mapped is
      // fine, since a mapping outlives its descriptor.
      CloseAll(fds);
      if (!good) {
        return Tools::kWorkerExitBadRequest;
      }
    }
  }

 private:
  static void CloseAll(std::vector<int>& fds) {
    for (const int fd : fds) {
      close(fd);
    }
    fds.clear();
  }

  // False only for a body that cannot be parsed. An encoder that is missing or refuses its
  // settings still returns true, with the negative AVERROR code in the kOpened reply.
  bool Open(const std::string& body) {
    EncoderOpenRequest request;
    if (!ParseEncoderOpen(body, request)) {
      return false;
    }
    SetWorkerVerbose(request.m_verbose != 0);
    if (request.m_fault == WorkerFault::kSlow) {
      m_slowMs = request.m_faultMs;
    } else if (request.m_fault != WorkerFault::kNone) {
      RehearseFault(request.m_fault);
    }
    int result = AVERROR_ENCODER_NOT_FOUND;
    const AVCodec* codec = avcodec_find_encoder_by_name(request.m_codec.c_str());
    if (codec != nullptr) {
      m_context = avcodec_alloc_context3(codec);
      result = m_context == nullptr ? AVERROR(ENOMEM) : 0;
    }
    AVDictionary* options = nullptr;
    if (result >= 0) {
      ApplyEncoder(request, *m_context);
      if (!request.m_statsIn.empty()) {
        m_context->stats_in = av_strdup(request.m_statsIn.c_str());
        result = m_context->stats_in == nullptr ? AVERROR(ENOMEM) : 0;
      }
      if (result >= 0 && !request.m_statsFile.empty()) {
        // Passed as a private option of the encoder, not a context field, so it must be in the
        // dictionary before avcodec_open2.
        result = av_dict_set(&options, "stats", request.m_statsFile.c_str(), 0);
      }
    }
    if (result >= 0) {
      result = avcodec_open2(m_context, codec, &options);
    }
    // avcodec_open2 leaves the options it did not recognise in the dictionary, so it is freed
    // after success and failure alike.
    av_dict_free(&options);
    if (result < 0) {
      avcodec_free_context(&m_context);
    }
    EncoderReply reply;
    reply.m_kind = EncoderReplyKind::kOpened;
    reply.m_code = result < 0 ? result : 0;
    if (result >= 0) {
      reply.m_opened = DescribeOpened(*m_context);
    }
    Send(reply);
    return true;
  }

  // Maps buffer `index` from `fd`, of `bytes`, in place of what it was.
  bool Map(std::uint32_t index, int fd, std::uint64_t bytes) {
    Mapping& mapping = m_buffers[index];
    if (mapping.m_map != nullptr) {
      munmap(mapping.m_map, mapping.m_bytes);
      mapping = Mapping();
    }
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
      return false;
    }
    mapping = Mapping{map, bytes};
    return true;
  }

  bool EncodeFrame(const std::string& body, const std::vector<int>& fds) {
    EncoderFrame described;
    // A descriptor must come exactly when m_bufferBytes is nonzero, that is, when the buffer is
    // new or replaced; with zero bytes the frame uses the mapping already held for its index. The
    // index is checked here before it is used on m_buffers and kBufferIndices.
    if (!ParseEncoderFrame(body, described) || described.m_buffer >= kMostFrameBuffers ||
        fds.size() != (described.m_bufferBytes != 0 ? 1U : 0U)) {
      return false;
    }
    if (!fds.empty() && !Map(described.m_buffer, fds.front(), described.m_bufferBytes)) {
      Reply(EncoderReplyKind::kError, AVERROR(ENOMEM));
      return true;
    }
    const Mapping& mapping = m_buffers[described.m_buffer];
    if (mapping.m_map == nullptr) {
      return false;
    }
    AVFrame* frame = av_frame_alloc();
    if (frame == nullptr || ApplyFrame(described, *frame) < 0) {
      av_frame_free(&frame);
      Reply(EncoderReplyKind::kError, AVERROR(ENOMEM));
      return true;
    }
    auto* base = static_cast<std::uint8_t*>(mapping.m_map);
    for (std::size_t plane = 0; plane < 4; ++plane) {
      if (described.m_linesizes[plane] != 0) {
        frame->data[plane] = base + described.m_offsets[plane];
        frame->linesize[plane] = described.m_linesizes[plane];
      }
    }
    // The frame's only reference covers the whole mapping. The encoder takes its own references to
    // it, and ReleaseBuffer runs when the last is dropped. The callback's argument must still be
    // valid then, hence a pointer into the static table; the callback only reads through it.
    frame->buf[0] =
        av_buffer_create(base, mapping.m_bytes, ReleaseBuffer,
                         const_cast<std::uint32_t*>(&kBufferIndices[described.m_buffer]), 0);
    if (frame->buf[0] == nullptr) {
      av_frame_free(&frame);
      Reply(EncoderReplyKind::kError, AVERROR(ENOMEM));
      return true;
    }
    ++m_held;
    if (m_held > kMostFrameBuffers / 2) {
      // The encoder keeps many frames: this one is copied out of its buffer,
      // so that the host always has one to fill.
      AVFrame* copy = av_frame_alloc();
      if (copy != nullptr) {
        copy->format = frame->format;
        copy->width = frame->width;
        copy->height = frame->height;
      }
      if (copy == nullptr || av_frame_get_buffer(copy, 0) < 0 || av_frame_copy(copy, frame) < 0 ||
          av_frame_copy_props(copy, frame) < 0) {
        av_frame_free(&copy);
        av_frame_free(&frame);
        Reply(EncoderReplyKind::kError, AVERROR(ENOMEM));
        return true;
      }
      // Drops the only reference to the shared buffer, so ReleaseBuffer runs at once and the next
      // reply already gives the index back.
      av_frame_free(&frame);
      frame = copy;
    }
    if (m_slowMs > 0) {
      usleep(static_cast<useconds_t>(m_slowMs) * 1000);
    }
    const int sent = avcodec_send_frame(m_context, frame);
    // Freed before Encoded replies: if the encoder kept no reference, the buffer is released here
    // and that very reply returns it to the host.
    av_frame_free(&frame);
    Encoded(sent);
    return true;
  }

  // After a frame or the end was sent with `sent`: every packet the encoder
  // has, then what it wants.
  void Encoded(int sent) {
    if (sent < 0) {
      Reply(EncoderReplyKind::kError, sent);
      return;
    }
    // Receiving until EAGAIN empties the encoder, so it will accept the next frame. One frame may
    // yield no packet or several; each goes out as its own message, and a single reply closes the
    // exchange.
    for (;;) {
      const int received = avcodec_receive_packet(m_context, m_packet);
      if (received == AVERROR(EAGAIN)) {
        Reply(EncoderReplyKind::kNeedFrame);
        return;
      }
      if (received == AVERROR_EOF) {
        EncoderReply reply;
        reply.m_kind = EncoderReplyKind::kEnd;
        // Some encoders have statistics left only once they are drained, so stats_out is read here
        // as well as after each packet.
        reply.m_hasStatistics = m_context->stats_out != nullptr;
        if (reply.m_hasStatistics) {
          reply.m_statistics = m_context->stats_out;
        }
        Send(reply);
        return;
      }
      if (received < 0) {
        Reply(EncoderReplyKind::kError, received);
        return;
      }
      EncodedPacket packet;
      packet.m_pts = m_packet->pts;
      packet.m_dts = m_packet->dts;
      packet.m_duration = m_packet->duration;
      packet.m_flags = m_packet->flags;
      packet.m_data.assign(reinterpret_cast<const char*>(m_packet->data),
                           static_cast<std::size_t>(m_packet->size));
      for (int index = 0; index < m_packet->side_data_elems; ++index) {
        const AVPacketSideData& side = m_packet->side_data[index];
        packet.m_sideData.emplace_back(
            side.type, std::string(reinterpret_cast<const char*>(side.data), side.size));
      }
      packet.m_hasStatistics = m_context->stats_out != nullptr;
      if (packet.m_hasStatistics) {
        packet.m_statistics = m_context->stats_out;
      }
      // Everything needed was copied into `packet` above, so the encoder's data can be dropped
      // before sending.
      av_packet_unref(m_packet);
      SendFromWorker(MessageType::kEncodedPacket, EncodeEncodedPacket(packet));
    }
  }

  bool Inject(const std::string& body) {
    WorkerFault fault = WorkerFault::kNone;
    std::int32_t ms = 0;
    std::int32_t late = 0;  // an encoder sends nothing ahead: always 0
    if (!ParseInject(body, fault, ms, late)) {
      return false;
    }
    // Slowness is kept as a delay that EncodeFrame sleeps before each later frame; other faults
    // are carried out right here, before the reply.
    if (fault == WorkerFault::kSlow) {
      m_slowMs = ms;
    } else if (fault != WorkerFault::kNone) {
      RehearseFault(fault);
    }
    Reply(EncoderReplyKind::kDone);
    return true;
  }

  void Reply(EncoderReplyKind kind, int code = 0) {
    EncoderReply reply;
    reply.m_kind = kind;
    reply.m_code = code;
    Send(reply);
  }

  // Every reply made here carries the buffers released since the last one, and each index is
  // reported once because the swap empties the list. The lock is let go before the socket write,
  // so encoder threads releasing frames do not wait for the host.
  void Send(EncoderReply& reply) {
    {
      const std::lock_guard<std::mutex> lock(gReleasedMutex);
      reply.m_released.swap(gReleased);
      gReleased.clear();
    }
    // m_held falls only here, not in ReleaseBuffer, so it stays on the worker's own thread. It
    // therefore counts buffers the host has not been told are free.
    m_held -= static_cast<std::uint32_t>(reply.m_released.size());
    SendFromWorker(MessageType::kEncoderReply, EncodeEncoderReply(reply));
  }

  int m_socket;
  AVCodecContext* m_context = nullptr;
  AVPacket* m_packet;
  std::vector<Mapping> m_buffers;
  std::uint32_t m_held = 0;  // buffers the encoder keeps
  std::int32_t m_slowMs = 0;
};

}  // namespace

int RunEncoderWorker(int socket) {
  // Encoded in advance, so that no memory has to be found to build this reply once memory has run
  // out.
  EncoderReply outOfMemory;
  outOfMemory.m_kind = EncoderReplyKind::kError;
  outOfMemory.m_code = AVERROR(ENOMEM);
  StartWorkerProcess(socket, MessageType::kEncoderReply, EncodeEncoderReply(outOfMemory));
  return Worker(socket).Run();
}

}  // namespace MediaHost
}  // namespace Zeltra

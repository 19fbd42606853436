#include "DecoderWorker.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "ExitStatus.h"
#include "FfmpegInputTimestamps.h"
#include "WorkerChannel.h"
#include "WorkerProcess.h"
#include "WorkerProtocol.h"

namespace Zeltra {
namespace MediaHost {
namespace {

// The frames sent that the host has not taken yet, at most: enough to
// decode while the host works on the last one, and few, so that the pool
// stays small and its buffers stay in the processor's caches.
constexpr std::int64_t kFramesAhead = 2;

// The frame pool: buffers of sealed memfd, each mapped by the host once.
// Frames are copied into a buffer as they are sent, or, from a decoder
// that takes its buffers from the caller (get_buffer2), decoded into one
// and sent as they are. A buffer is in use while the host holds a frame in
// it or the decoder refers to it (a reference picture); the decoder's
// threads take and let go of buffers too, hence the lock.
class FramePool {
 public:
  FramePool() {
    for (std::uint32_t index = 0; index < kMostFrameBuffers; ++index) {
      m_slots[index].m_pool = this;
      m_slots[index].m_index = index;
    }
  }
  ~FramePool() {
    for (Slot& slot : m_slots) {
      Unmap(slot);
    }
  }
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;

  struct Taken {
    int m_index = -1;  // -1: none
    std::uint8_t* m_base = nullptr;
    std::uint64_t m_bytes = 0;
    bool m_failed = false;  // a buffer was free but could not be made (out of memory)
  };

  // A free buffer of `bytes` or more, for the host's next frame (a copy)
  // or for the decoder to decode into.
  Taken Take(std::uint64_t bytes, bool forDecoder) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (forDecoder && m_decoderCount >= kMostForDecoder) {
      return {};
    }
    Slot* reuse = nullptr;
    for (Slot& slot : m_slots) {
      if (slot.m_host || slot.m_decoder) {
        continue;
      }
      if (slot.m_bytes >= bytes) {
        reuse = &slot;
        break;
      }
      if (reuse == nullptr) {
        reuse = &slot;
      }
    }
    if (reuse == nullptr) {
      return {};
    }
    if (bytes > kLargestFrameBuffer || (reuse->m_bytes < bytes && !Map(*reuse, bytes))) {
      Taken failed;
      failed.m_failed = true;
      return failed;
    }
    (forDecoder ? reuse->m_decoder : reuse->m_host) = true;
    m_decoderCount += forDecoder ? 1 : 0;
    return {static_cast<int>(reuse->m_index), reuse->m_map, reuse->m_bytes, false};
  }

  // The buffer that `frame` was decoded into, if it is one of the pool's
  // that the host does not hold: then the host holds it from now on.
  Taken Hand(const AVFrame& frame) {
    if (frame.buf[0] == nullptr || frame.buf[1] != nullptr) {
      return {};
    }
    // A buffer of the pool's has its slot as its opaque value.
    const auto opaque = reinterpret_cast<std::uintptr_t>(av_buffer_get_opaque(frame.buf[0]));
    const auto first = reinterpret_cast<std::uintptr_t>(m_slots.data());
    if (opaque < first || opaque >= first + sizeof m_slots ||
        (opaque - first) % sizeof(Slot) != 0) {
      return {};
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    Slot& held = m_slots[(opaque - first) / sizeof(Slot)];
    if (held.m_host || !held.m_decoder) {
      return {};
    }
    held.m_host = true;
    return {static_cast<int>(held.m_index), held.m_map, held.m_bytes, false};
  }

  // The descriptor to pass with the first frame in buffer `index` since it
  // was made, or -1.
  int FirstSend(int index) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    if (slot.m_sent) {
      return -1;
    }
    slot.m_sent = true;
    return slot.m_fd;
  }

  // The host is done with buffer `index`.
  void Release(std::uint32_t index) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (index < kMostFrameBuffers) {
      m_slots[index].m_host = false;
    }
  }

  // A copy out of a frame that is not in a buffer of the pool: the host
  // has left one for it.
  void Unhold(int index) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_slots[static_cast<std::size_t>(index)].m_host = false;
  }

  // get_buffer2 for a decoder with AV_CODEC_CAP_DR1: the planes laid out as
  // the host reads them, each line also at the decoder's alignment; other
  // frames, and all when the pool has no buffer to spare, get libavcodec's
  // own.
  static int GetBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
    auto* pool = static_cast<FramePool*>(context->opaque);
    const AVPixFmtDescriptor* descriptor =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (descriptor == nullptr ||
        (descriptor->flags &
         (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)) != 0) {
      return avcodec_default_get_buffer2(context, frame, flags);
    }
    int width = frame->width;
    int height = frame->height;
    std::array<int, AV_NUM_DATA_POINTERS> align{};
    avcodec_align_dimensions2(context, &width, &height, align.data());
    // The lines as libavcodec's own buffers have them, which a decoder may
    // mix with these: H.264's takes its reference pictures' lines to be
    // the same as the current one's.
    std::array<int, 4> lines{};
    for (;;) {
      if (av_image_fill_linesizes(lines.data(), static_cast<AVPixelFormat>(frame->format), width) <
          0) {
        return avcodec_default_get_buffer2(context, frame, flags);
      }
      bool unaligned = false;
      for (std::size_t plane = 0; plane < 4; ++plane) {
        unaligned = unaligned || (align[plane] > 0 && lines[plane] % align[plane] != 0);
      }
      if (!unaligned) {
        break;
      }
      width += width & ~(width - 1);
    }
    std::array<std::ptrdiff_t, 4> strides{};
    std::copy(lines.begin(), lines.end(), strides.begin());
    std::array<std::size_t, 4> sizes{};
    if (av_image_fill_plane_sizes(sizes.data(), static_cast<AVPixelFormat>(frame->format), height,
                                  strides.data()) < 0) {
      return avcodec_default_get_buffer2(context, frame, flags);
    }
    // Each plane at kPlaneAlignment, and SIMD code reads a little past the
    // last.
    std::array<std::uint64_t, 4> offsets{};
    std::uint64_t laidOut = 0;
    for (std::size_t plane = 0; plane < 4; ++plane) {
      offsets[plane] = laidOut;
      laidOut += (sizes[plane] + kPlaneAlignment - 1) & ~(kPlaneAlignment - 1);
    }
    const Taken taken = pool->Take(laidOut + kPadding, true);
    if (taken.m_index < 0) {
      return avcodec_default_get_buffer2(context, frame, flags);
    }
    Slot& slot = pool->m_slots[static_cast<std::size_t>(taken.m_index)];
    frame->buf[0] = av_buffer_create(taken.m_base, taken.m_bytes, &FramePool::LetGo, &slot, 0);
    if (frame->buf[0] == nullptr) {
      LetGo(&slot, nullptr);
      return AVERROR(ENOMEM);
    }
    for (std::size_t plane = 0; plane < 4; ++plane) {
      frame->data[plane] = sizes[plane] == 0 ? nullptr : taken.m_base + offsets[plane];
      frame->linesize[plane] = sizes[plane] == 0 ? 0 : lines[plane];
    }
    frame->extended_data = frame->data;
    return 0;
  }

 private:
  struct Slot {
    int m_fd = -1;
    std::uint8_t* m_map = nullptr;
    std::uint64_t m_bytes = 0;
    bool m_host = false;     // the host holds a frame in it
    bool m_decoder = false;  // the decoder refers to it
    bool m_sent = false;     // its descriptor went to the host
    FramePool* m_pool = nullptr;
    std::uint32_t m_index = 0;
  };

  // The buffers the decoder may have at once, so that one is always left
  // for the copy of a frame that is not in one: besides the decoder's, the
  // host holds at most kMostHeldFrameBuffers (one more until it gives it
  // back) and kFramesAhead are on their way. With more, a decoder on many
  // threads whose host kept its frames filled the pool and waited for the
  // host, which waited for a frame.
  static constexpr int kMostForDecoder =
      static_cast<int>(kMostFrameBuffers - kMostHeldFrameBuffers - 1 - kFramesAhead - 1);
  static_assert(kMostForDecoder > 0, "the decoder gets some of the pool");
  static constexpr std::uint64_t kPadding = 256;

  // The decoder no longer refers to the buffer.
  static void LetGo(void* opaque, std::uint8_t* /*data*/) {
    auto* slot = static_cast<Slot*>(opaque);
    const std::lock_guard<std::mutex> lock(slot->m_pool->m_mutex);
    slot->m_decoder = false;
    --slot->m_pool->m_decoderCount;
  }

  static void Unmap(Slot& slot) {
    if (slot.m_map != nullptr) {
      munmap(slot.m_map, slot.m_bytes);
      close(slot.m_fd);
    }
    slot.m_fd = -1;
    slot.m_map = nullptr;
    slot.m_bytes = 0;
    slot.m_sent = false;
  }

  // A new memfd of `bytes` for the slot, sealed so that the host can map
  // it without the worker shrinking it under the host's reads.
  static bool Map(Slot& slot, std::uint64_t bytes) {
    Unmap(slot);
    const int fd = memfd_create("zeltra-frames", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
      if (fd >= 0) {
        close(fd);
      }
      return false;
    }
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
      close(fd);
      return false;
    }
    slot.m_fd = fd;
    slot.m_map = static_cast<std::uint8_t*>(map);
    slot.m_bytes = bytes;
    return true;
  }

  std::mutex m_mutex;
  std::array<Slot, kMostFrameBuffers> m_slots{};
  int m_decoderCount = 0;
};

class Worker {
 public:
  explicit Worker(int socket)
      : m_socket(socket), m_packet(av_packet_alloc()), m_frame(av_frame_alloc()) {}

  ~Worker() {
    for (Pending& pending : m_pending) {
      av_packet_free(&pending.m_packet);
    }
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  int Run() {
    if (m_packet == nullptr || m_frame == nullptr) {
      return Tools::kWorkerExitBadRequest;
    }
    std::uint32_t type = 0;
    std::string body;
    for (;;) {
      Decode();
      if (!ReceiveFromHost(m_socket, type, body)) {
        return Tools::kExitSuccess;  // the host is gone
      }
      switch (static_cast<MessageType>(type)) {
        case MessageType::kOpen:
          if (!Open(body)) {
            return Tools::kWorkerExitBadRequest;
          }
          break;
        case MessageType::kPacket:
        case MessageType::kFlush:
          if (!Queue(static_cast<MessageType>(type), body)) {
            return Tools::kWorkerExitBadRequest;
          }
          break;
        case MessageType::kRelease:
          Release(body);
          break;
        case MessageType::kInject:
          if (!Inject(body)) {
            return Tools::kWorkerExitBadRequest;
          }
          break;
        case MessageType::kClose: {
          avcodec_free_context(&m_context);
          WorkerReply done;
          done.m_kind = ReplyKind::kDone;
          EndAfterClose(MessageType::kReply, Encoded(done));
        }
        default:
          return Tools::kWorkerExitBadRequest;
      }
    }
  }

 private:
  // A packet sent, not yet given to the decoder; a null one is the end of
  // the stream.
  struct Pending {
    AVPacket* m_packet = nullptr;
    std::int64_t m_tag = 0;
    std::int32_t m_parserTicks = -1;
  };

  bool Open(const std::string& body) {
    OpenRequest request;
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    if (m_context != nullptr || parameters == nullptr || !ParseOpen(body, request, *parameters)) {
      avcodec_parameters_free(&parameters);
      return false;
    }
    SetWorkerVerbose(request.m_verbose != 0);
    if (request.m_fault == WorkerFault::kSlow) {
      m_slowMs = request.m_faultMs;
    } else if (request.m_fault != WorkerFault::kNone) {
      RehearseFault(request.m_fault);
    }
    int result = AVERROR_DECODER_NOT_FOUND;
    const AVCodec* codec = avcodec_find_decoder_by_name(request.m_codec.c_str());
    if (codec != nullptr) {
      m_context = avcodec_alloc_context3(codec);
      result = m_context == nullptr ? AVERROR(ENOMEM)
                                    : avcodec_parameters_to_context(m_context, parameters);
      if (result >= 0) {
        m_context->pkt_timebase = request.m_timebase;
        m_context->thread_count = request.m_threads;
        m_context->max_pixels = request.m_maxPixels;
        m_context->apply_cropping = request.m_uncropped != 0 ? 0 : 1;
        if ((codec->capabilities & AV_CODEC_CAP_DR1) != 0) {
          m_context->opaque = &m_pool;
          m_context->get_buffer2 = &FramePool::GetBuffer;
        }
        result = avcodec_open2(m_context, codec, nullptr);
      }
      if (result < 0) {
        avcodec_free_context(&m_context);
      }
    }
    avcodec_parameters_free(&parameters);
    if (m_context != nullptr) {
      m_timestamps.emplace(request.m_timebase, request.m_averageRate, request.m_startOffset);
    }
    Reply(ReplyKind::kOpened, result < 0 ? result : 0);
    return true;
  }

  // Takes a kPacket or a kFlush to give to the decoder in its turn.
  bool Queue(MessageType type, const std::string& body) {
    if (m_context == nullptr || m_flushed) {
      return false;
    }
    Pending pending;
    if (type == MessageType::kFlush) {
      m_flushed = true;
      if (!ParseFlush(body, pending.m_parserTicks)) {
        return false;
      }
    } else {
      pending.m_packet = av_packet_alloc();
      if (pending.m_packet == nullptr) {
        EndOutOfMemory();
      }
      const int parsed = ParsePacket(body, *pending.m_packet, pending.m_tag, pending.m_parserTicks);
      if (parsed == AVERROR(ENOMEM)) {
        av_packet_free(&pending.m_packet);
        Stop(ReplyKind::kError, parsed);
        return true;
      }
      if (parsed < 0 || pending.m_tag <= m_queuedTag) {
        av_packet_free(&pending.m_packet);
        return false;
      }
      m_queuedTag = pending.m_tag;
    }
    m_pending.push_back(pending);
    m_needSent = false;
    return true;
  }

  // Decodes as far as it can without the host: gives the decoder the
  // packets sent, in order, each once the frames before it are out, as the
  // ffmpeg program does, and sends each frame while a buffer of the pool
  // is free. Returns when the decoder wants a packet that has not come, a
  // frame waits for a buffer, or the stream is over or failed.
  void Decode() {
    while (m_context != nullptr && !m_stopped) {
      if (!m_drained) {
        if (m_framesSent - m_framesTaken >= kFramesAhead) {
          return;  // until the host takes a frame
        }
        if (m_unsent) {
          m_unsent = !SendFrame();
          if (m_unsent) {
            return;  // until the host releases a buffer
          }
          continue;
        }
        const int received = avcodec_receive_frame(m_context, m_frame);
        if (received == 0) {
          m_timestamps->AfterFrame(*m_frame, *m_context);
          m_unsent = !SendFrame();
          continue;
        }
        if (received == AVERROR_INVALIDDATA) {
          ++m_refused;
          continue;
        }
        if (received == AVERROR_EOF || (received == AVERROR(EAGAIN) && m_flushGiven)) {
          Stop(ReplyKind::kEnd);
          return;
        }
        if (received != AVERROR(EAGAIN)) {
          Stop(ReplyKind::kError, received);
          return;
        }
        m_drained = true;
      }
      if (m_pending.empty()) {
        if (!m_needSent) {
          m_needSent = true;
          Reply(ReplyKind::kNeedPacket);
        }
        return;
      }
      Pending pending = m_pending.front();
      m_pending.pop_front();
      m_timestamps->SetParserTicks(pending.m_parserTicks);
      m_drained = false;
      if (pending.m_packet == nullptr) {
        m_timestamps->BeforeFlush(*m_context);
        avcodec_send_packet(m_context, nullptr);
        m_flushGiven = true;
        continue;
      }
      m_timestamps->BeforeSend(*pending.m_packet, *m_context);
      // libavcodec hands the value on to the frames decoded from the packet.
      m_context->reordered_opaque = pending.m_tag;
      const int sent = avcodec_send_packet(m_context, pending.m_packet);
      av_packet_free(&pending.m_packet);
      m_taken = pending.m_tag;
      if (sent == AVERROR_INVALIDDATA) {
        ++m_refused;
      } else if (sent < 0) {
        Stop(ReplyKind::kError, sent);
        return;
      }
    }
  }

  // The stream is over (kEnd) or the decoder failed (kError): nothing more
  // is decoded, and the worker waits for the close.
  void Stop(ReplyKind kind, int code = 0) {
    m_stopped = true;
    Reply(kind, code);
  }

  // Sends the frame received: in the buffer of the pool it was decoded
  // into, or copied into one. False when no buffer is free for the copy:
  // the frame waits for the host to release one.
  bool SendFrame() {
    AVFrame* source = m_frame;
    AVFrame* transferred = nullptr;
    if (m_frame->hw_frames_ctx != nullptr) {
      transferred = av_frame_alloc();
      if (transferred == nullptr || av_hwframe_transfer_data(transferred, m_frame, 0) < 0 ||
          av_frame_copy_props(transferred, m_frame) < 0) {
        av_frame_free(&transferred);
        av_frame_unref(m_frame);
        Stop(ReplyKind::kError, AVERROR(ENOSYS));
        return true;
      }
      source = transferred;
    }
    WorkerReply reply;
    WorkerFrame& frame = reply.m_frame;
    frame.m_width = source->width;
    frame.m_height = source->height;
    frame.m_format = source->format;
    FramePool::Taken taken = m_pool.Hand(*source);
    if (taken.m_index >= 0) {
      // Sent as it is when its planes are laid out as the host reads them.
      bool fits = true;
      for (std::size_t plane = 0; plane < 4; ++plane) {
        const std::uint8_t* data = source->data[plane];
        frame.m_offsets[plane] =
            data == nullptr ? 0 : static_cast<std::uint64_t>(data - taken.m_base);
        frame.m_linesizes[plane] = data == nullptr ? 0 : source->linesize[plane];
        fits =
            fits && frame.m_offsets[plane] % kPlaneAlignment == 0 && frame.m_linesizes[plane] >= 0;
      }
      if (!fits || !CheckFrameBuffer(frame, taken.m_bytes, std::numeric_limits<std::int64_t>::max())
                        .empty()) {
        m_pool.Unhold(taken.m_index);
        taken = FramePool::Taken();
      }
    }
    if (taken.m_index < 0) {
      const std::uint64_t bytes = LayOutFrame(source->format, source->width, source->height,
                                              frame.m_offsets, frame.m_linesizes);
      taken = bytes == 0 ? FramePool::Taken() : m_pool.Take(bytes, false);
      if (taken.m_index < 0) {
        av_frame_free(&transferred);
        if (bytes != 0 && !taken.m_failed) {
          return false;  // m_frame waits
        }
        av_frame_unref(m_frame);
        Stop(ReplyKind::kError, AVERROR(ENOMEM));
        return true;
      }
      std::array<std::uint8_t*, 4> planes{};
      PlanePointers(frame, taken.m_base, planes);
      av_image_copy(planes.data(), frame.m_linesizes.data(),
                    const_cast<const std::uint8_t**>(source->data), source->linesize,
                    static_cast<AVPixelFormat>(source->format), source->width, source->height);
    }
    frame.m_buffer = static_cast<std::uint32_t>(taken.m_index);
    const int fd = m_pool.FirstSend(taken.m_index);
    frame.m_bufferBytes = fd >= 0 ? taken.m_bytes : 0;
    frame.m_pts = source->pts;
    frame.m_pktDts = source->pkt_dts;
    frame.m_bestEffortTimestamp = source->best_effort_timestamp;
    frame.m_duration = source->pkt_duration;
    frame.m_pos = source->pkt_pos;
    frame.m_reorderedOpaque = source->reordered_opaque;
    frame.m_keyFrame = source->key_frame;
    frame.m_pictType = source->pict_type;
    frame.m_interlaced = source->interlaced_frame;
    frame.m_topFieldFirst = source->top_field_first;
    frame.m_repeatPict = source->repeat_pict;
    frame.m_flags = source->flags;
    frame.m_decodeErrorFlags = source->decode_error_flags;
    frame.m_sampleAspectRatio = source->sample_aspect_ratio;
    frame.m_colorRange = source->color_range;
    frame.m_colorPrimaries = source->color_primaries;
    frame.m_colorTrc = source->color_trc;
    frame.m_colorSpace = source->colorspace;
    frame.m_chromaLocation = source->chroma_location;
    frame.m_cropTop = source->crop_top;
    frame.m_cropBottom = source->crop_bottom;
    frame.m_cropLeft = source->crop_left;
    frame.m_cropRight = source->crop_right;
    std::size_t sideBytes = 0;
    for (int entry = 0; entry < source->nb_side_data && frame.m_sideData.size() < kMostSideData;
         ++entry) {
      const AVFrameSideData& side = *source->side_data[entry];
      if (sideBytes + side.size <= kLongestSideData) {
        sideBytes += side.size;
        frame.m_sideData.emplace_back(
            side.type, std::string(reinterpret_cast<const char*>(side.data), side.size));
      }
    }
    av_frame_free(&transferred);
    av_frame_unref(m_frame);
    if (m_slowMs > 0) {
      usleep(static_cast<useconds_t>(m_slowMs) * 1000);
    }
    reply.m_kind = ReplyKind::kFrame;
    Send(reply, fd);
    ++m_framesSent;
    return true;
  }

  void Release(const std::string& body) {
    MessageReader reader(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    std::int64_t taken = 0;
    if (reader.Get(taken)) {
      m_framesTaken = std::max(m_framesTaken, taken);
    }
    std::uint32_t index = 0;
    while (reader.Get(index)) {
      m_pool.Release(index);
    }
  }

  bool Inject(const std::string& body) {
    WorkerFault fault = WorkerFault::kNone;
    std::int32_t ms = 0;
    std::int32_t taken = 0;
    if (!ParseInject(body, fault, ms, taken)) {
      return false;
    }
    if (fault == WorkerFault::kSlow) {
      // The frame that the host holds is late too, and so are those sent
      // ahead of it, which the host has not taken yet.
      m_slowMs = ms;
      const std::int64_t late = 1 + std::max<std::int64_t>(0, m_framesSent - taken);
      usleep(static_cast<useconds_t>(late * ms * 1000));
    } else if (fault != WorkerFault::kNone) {
      RehearseFault(fault);
    }
    Reply(ReplyKind::kDone);
    return true;
  }

  void Reply(ReplyKind kind, int code = 0) {
    WorkerReply reply;
    reply.m_kind = kind;
    reply.m_code = code;
    Send(reply, -1);
  }

  void Send(WorkerReply& reply, int passFd) {
    SendFromWorker(MessageType::kReply, Encoded(reply), passFd);
  }

  // The reply with what every reply says besides its own.
  std::string Encoded(WorkerReply& reply) const {
    reply.m_refused = m_refused;
    reply.m_taken = m_taken;
    if (m_context != nullptr) {
      reply.m_state.m_framerate =
          m_context->framerate.den > 0 ? m_context->framerate : AVRational{0, 1};
      reply.m_state.m_ticksPerFrame = m_context->ticks_per_frame;
      reply.m_state.m_hasBFrames = m_context->has_b_frames;
      reply.m_state.m_threadCount = m_context->thread_count;
    }
    return EncodeReply(reply);
  }

  int m_socket;
  AVCodecContext* m_context = nullptr;
  AVPacket* m_packet;
  AVFrame* m_frame;
  FramePool m_pool;
  bool m_unsent = false;                              // m_frame waits for a buffer
  std::optional<FfmpegInputTimestamps> m_timestamps;  // once opened
  std::deque<Pending> m_pending;
  std::int64_t m_queuedTag = 0;  // of the last packet sent
  std::int64_t m_taken = 0;      // of the last packet given to the decoder
  std::int64_t m_framesSent = 0;
  std::int64_t m_framesTaken = 0;  // by the host, as it last said
  std::int64_t m_refused = 0;
  bool m_drained = true;      // the decoder has no frame out: it takes the next packet
  bool m_needSent = false;    // kNeedPacket said since the last packet came
  bool m_flushed = false;     // the end of the stream has come
  bool m_flushGiven = false;  // and the decoder has been given it
  bool m_stopped = false;     // kEnd or kError sent
  std::int32_t m_slowMs = 0;
};

}  // namespace

int RunDecoderWorker(int socket) {
  WorkerReply outOfMemory;
  outOfMemory.m_kind = ReplyKind::kError;
  outOfMemory.m_code = AVERROR(ENOMEM);
  StartWorkerProcess(socket, MessageType::kReply, EncodeReply(outOfMemory));
  return Worker(socket).Run();
}

}  // namespace MediaHost
}  // namespace Zeltra

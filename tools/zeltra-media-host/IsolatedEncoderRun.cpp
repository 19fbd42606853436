/*
 * Runs an encoder session against a worker process: the host copies each frame into a shared
 * buffer, posts a message that describes it, and queues the packets that come back. Sending a
 * frame only posts it; its answer is read by the next call that settles, so the caller can make
 * another frame while the worker encodes. One exchange is open at a time, tracked by m_awaiting,
 * and a new message must wait until the previous answer is read. A hang, a malformed message or a
 * closed channel ends the worker, drops the queued packets and leaves the reason in m_failure,
 * after which calls return kWorkerFailed.
 */
#include "IsolatedEncoderRun.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "WorkerEnding.h"
#include "WorkerZygote.h"

namespace Zeltra {
namespace MediaHost {
namespace {

// Closes the descriptors but leaves the vector as it is, so its size can still be handed to the
// message parser afterwards.
void CloseAll(const std::vector<int>& fds) {
  for (const int fd : fds) {
    close(fd);
  }
}

}  // namespace

// Returns null with `reason` and `outcome` filled in when the worker can't be started, fails
// during the exchange or answers with an error code. Memory that can't be had on the host side is
// thrown as std::bad_alloc instead.
std::unique_ptr<IsolatedEncoderRun> IsolatedEncoderRun::Open(
    CodecContextPtr context, const EncoderFeed& feed, const Settings& settings,
    const LogCapture& log, std::string& reason, WorkerOutcome& outcome) {
  outcome = WorkerOutcome();
  outcome.m_isolated = true;
  EncoderOpenRequest request = DescribeEncoder(*context);
  request.m_statsFile = settings.m_statsFile;
  request.m_fault = settings.m_fault;
  request.m_faultMs = settings.m_faultMs;
  request.m_verbose = settings.m_verbose ? 1 : 0;
  WorkerProcess worker;
  if (!SpawnWorker(settings.m_memoryBytes, settings.m_watchdogMs, worker, reason)) {
    // No worker came to be, so the outcome must not say that one ran.
    outcome.m_isolated = false;
    return nullptr;
  }
  // From here the run holds the pid and the socket, so an early return or a throw ends the worker
  // through the destructor.
  auto run = std::make_unique<IsolatedEncoderRun>(std::move(context), feed, settings, worker.m_pid,
                                                  worker.m_fd);
  EncoderReply reply;
  if (!run->Exchange(MessageType::kEncoderOpen, EncodeEncoderOpen(request), Phase::kOpen, reply)) {
    reason = run->m_failure;
    outcome = run->m_outcome;
    return nullptr;
  }
  if (reply.m_kind != EncoderReplyKind::kOpened) {
    run->Malformed(Phase::kOpen, "not the open's answer");
    reason = run->m_failure;
    outcome = run->m_outcome;
    return nullptr;
  }
  if (reply.m_code < 0) {
    // ENOMEM is put down to the worker's memory bound only when one was set; otherwise it is
    // reported like any other error code.
    reason = reply.m_code == AVERROR(ENOMEM) && settings.m_memoryBytes > 0
                 ? run->OutOfMemory(Phase::kOpen)
                 : FailureReason(reply.m_code, log);
    // The worker answered and is still running, so it is closed in the ordinary way and the
    // outcome tells how that went.
    outcome = run->Close();
    return nullptr;
  }
  if (ApplyOpened(reply.m_opened, *run->m_context) < 0) {
    throw std::bad_alloc();
  }
  std::array<std::uint64_t, 4> offsets{};
  std::array<std::int32_t, 4> linesizes{};
  // Worked out once from the opened context: every buffer of the pool has this size and layout,
  // which is why Send() accepts only frames of the same format and dimensions.
  run->m_bufferBytes = LayOutFrame(run->m_context->pix_fmt, run->m_context->width,
                                   run->m_context->height, offsets, linesizes);
  run->m_layout.m_offsets = offsets;
  run->m_layout.m_linesizes = linesizes;
  return run;
}

// The base is initialised before the members, so `*context` is read while the pointer still holds
// it; moving the pointer afterwards leaves the context itself in place.
IsolatedEncoderRun::IsolatedEncoderRun(CodecContextPtr context, const EncoderFeed& feed,
                                       Settings settings, int pid, int fd)
    : EncoderSession(*context, feed),
      m_context(std::move(context)),
      m_settings(std::move(settings)),
      m_pid(pid),
      m_channel(fd) {
  m_outcome.m_isolated = true;
}

IsolatedEncoderRun::~IsolatedEncoderRun() {
  if (!m_ended) {
    Close();
  }
  UnmapBuffers();
}

// Nulling m_map makes a second call harmless, as when Close() has unmapped before the destructor
// does. The entries stay in the list, so the indices that a late reply lets go can still be
// checked.
void IsolatedEncoderRun::UnmapBuffers() noexcept {
  for (Buffer& buffer : m_buffers) {
    if (buffer.m_map != nullptr) {
      munmap(buffer.m_map, buffer.m_bytes);
      buffer.m_map = nullptr;
    }
  }
}

// The answer to a frame may be read in a later call than the one that sent it, so the number noted
// at sending is used while a frame is the message awaited.
std::string IsolatedEncoderRun::FrameNow() const {
  return std::to_string(m_frameAwaited ? m_inFlight : FramesSent());
}

std::string IsolatedEncoderRun::Where(Phase phase) const {
  return WhereIn(phase, FrameNow(), "in the drain at the end of the frames");
}

std::string IsolatedEncoderRun::OutOfMemory(Phase phase) const {
  return OutOfMemoryAt(Where(phase), m_settings.m_memoryBytes);
}

// Packets not yet taken are dropped here, so Receive() reports the failure at once rather than
// after them.
void IsolatedEncoderRun::EndWorker(Phase phase, const std::string& what) {
  m_channel.Close();
  m_failure = EndOfClosedWorker(m_pid, m_outcome, Where(phase), what);
  m_ended = true;
  m_packets.clear();
}

// Always returns false, so that a caller which reports failure as false can return the call
// itself.
bool IsolatedEncoderRun::Malformed(Phase phase, const std::string& problem) {
  m_outcome.m_end = WorkerEnd::kKilled;
  KillWorker(m_pid);
  EndWorker(phase, "sent a malformed message " + Where(phase) + ": " + problem);
  return false;
}

// The open and the close get the plain floor. Encoding steps get more time once the worker has
// proved slow: with a floor of 2000 ms and a longest step of 500 ms, the deadline is the larger of
// 2000 and kWatchdogMultiple times 500.
double IsolatedEncoderRun::DeadlineOf(Phase phase) const {
  return phase == Phase::kOpen || phase == Phase::kClose
             ? m_settings.m_watchdogMs
             : std::max(m_settings.m_watchdogMs, kWatchdogMultiple * m_longestMs);
}

bool IsolatedEncoderRun::Hung(Phase phase, double deadline) {
  m_outcome.m_end = WorkerEnd::kWatchdog;
  m_outcome.m_deadlineMs = deadline;
  KillWorker(m_pid);
  std::string what = "hung: ";
  switch (phase) {
    case Phase::kOpen:
      what += "no answer to the open for " + FormatMs(deadline) + " ms";
      break;
    case Phase::kFrames:
      what += "no packet for " + FormatMs(deadline) + " ms after frame " + FrameNow();
      break;
    case Phase::kDrain:
      what += "no packet for " + FormatMs(deadline) + " ms in the drain at the end of the frames";
      break;
    case Phase::kClose:
      what += "no answer to the close for " + FormatMs(deadline) + " ms";
      break;
  }
  EndWorker(phase, what);
  return false;
}

// Sends without reading the answer, and notes the phase for the Await() that will. Only a timeout
// fails here: when the worker's end is gone this still returns true, and Await() then reads what
// the worker left before it reports the end.
bool IsolatedEncoderRun::Post(MessageType type, const std::string& body, Phase phase, int passFd) {
  if (m_ended) {
    return false;
  }
  m_awaiting = true;
  m_awaitedPhase = phase;
  m_frameAwaited = type == MessageType::kEncodeFrame;
  const double deadline = DeadlineOf(phase);
  if (m_channel.Send(type, body, deadline, passFd) == ChannelResult::kTimedOut) {
    return Hung(phase, deadline);
  }
  return true;
}

// Reads until the reply that closes the exchange, queueing packets and passing on log lines on the
// way. False means that the worker has been ended and m_failure is set.
bool IsolatedEncoderRun::Await(EncoderReply& reply) {
  if (m_ended) {
    return false;
  }
  m_awaiting = false;
  const Phase phase = m_awaitedPhase;
  const double deadline = DeadlineOf(phase);
  // The watchdog times each step from when the host waits: to the first
  // packet or the reply, and from each packet to the next.
  DeadlineWatch watch;
  std::size_t packets = 0;
  std::uint64_t bytes = 0;
  // A worker that is gone may have left its last messages: they are read
  // before its end is reported.
  for (;;) {
    ReceivedMessage message;
    const ChannelResult result = m_channel.Receive(
        message, std::max(0.0, deadline - watch.ElapsedMs()), kLongestEncoderMessage);
    // Descriptors that come with a message are closed before it is looked at, so no path out of
    // the loop leaks them; the parser is given only their count.
    CloseAll(message.m_fds);
    if (result == ChannelResult::kTimedOut) {
      return Hung(phase, deadline);
    }
    if (result == ChannelResult::kClosed) {
      EndWorker(phase, {});
      return false;
    }
    if (result == ChannelResult::kTooLong) {
      return Malformed(
          phase, "a message longer than " + std::to_string(kLongestEncoderMessage) + " bytes");
    }
    EncodedPacket packet;
    const std::string problem =
        ParseEncoderMessage(message.m_type, message.m_body.data(), message.m_body.size(),
                            static_cast<int>(message.m_fds.size()), reply, packet);
    if (!problem.empty()) {
      return Malformed(phase, problem);
    }
    if (message.m_type == static_cast<std::uint32_t>(MessageType::kLog)) {
      std::string line = reply.m_log;
      // Whether the line was complete is noted before the trimming removes the evidence: "done
      // \r\n" is passed on as "done" with lineEnds true.
      const bool lineEnds = !line.empty() && line.back() == '\n';
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
      }
      CaptureMessage(nullptr, line, lineEnds);
      // Skips the restart of the watch below, so log lines buy no time: with a deadline of 2000
      // ms, a line that comes after 1500 ms leaves 500 ms for the packet or reply.
      continue;
    }
    if (phase != Phase::kOpen && phase != Phase::kClose) {
      m_longestMs = std::max(m_longestMs, watch.ElapsedMs());
    }
    watch = DeadlineWatch();
    if (message.m_type == static_cast<std::uint32_t>(MessageType::kEncodedPacket)) {
      if (phase == Phase::kOpen || phase == Phase::kClose) {
        return Malformed(phase, "a packet " + Where(phase));
      }
      bytes += packet.m_data.size();
      // Both totals run over the whole answer, not one packet, and bound what a worker can make
      // the host queue. Exactly kMostPacketsAnswered packets still pass.
      if (++packets > kMostPacketsAnswered || bytes > kMostBytesAnswered) {
        return Malformed(phase, "more than " + std::to_string(kMostPacketsAnswered) +
                                    " packets or " + std::to_string(kMostBytesAnswered >> 20) +
                                    " MiB in answer to one message");
      }
      m_packets.push_back(std::move(packet));
      continue;
    }
    // A buffer may be let go only while it is busy. An index named twice in one reply fails the
    // second time, since the first has already cleared the flag.
    for (const std::uint32_t index : reply.m_released) {
      if (index >= m_buffers.size() || !m_buffers[index].m_busy) {
        return Malformed(phase, "frame buffer " + std::to_string(index) +
                                    " let go, which the encoder did not hold");
      }
      m_buffers[index].m_busy = false;
    }
    return true;
  }
}

bool IsolatedEncoderRun::Exchange(MessageType type, const std::string& body, Phase phase,
                                  EncoderReply& reply) {
  return Post(type, body, phase) && Await(reply);
}

// Finishes the exchange left open by a posted frame. Returns 0 when nothing was awaited or the
// encoder just wants another frame, 1 when packets are queued or the stream has ended, and a
// negative code on failure.
int IsolatedEncoderRun::Settle() {
  if (!m_awaiting) {
    return 0;
  }
  EncoderReply reply;
  if (!Await(reply)) {
    return kWorkerFailed;
  }
  const int status = Status(reply);
  if (status < 0) {
    return status;
  }
  return m_packets.empty() && m_status == AVERROR(EAGAIN) ? 0 : 1;
}

// Returns the index of a buffer the encoder doesn't hold, or -1 when the pool is full or the frame
// size is out of bounds. `fd` is set only for a buffer made by this call; the caller must pass it
// to the worker and then close it.
int IsolatedEncoderRun::FreeBuffer(int& fd) {
  fd = -1;
  for (std::size_t index = 0; index < m_buffers.size(); ++index) {
    if (!m_buffers[index].m_busy) {
      return static_cast<int>(index);
    }
  }
  if (m_buffers.size() >= kMostFrameBuffers || m_bufferBytes == 0 ||
      m_bufferBytes > kLargestFrameBuffer) {
    return -1;
  }
  fd = memfd_create("zeltra-encoder-frames", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(m_bufferBytes)) != 0) {
    if (fd >= 0) {
      close(fd);
    }
    throw std::bad_alloc();
  }
  void* map = mmap(nullptr, m_bufferBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    close(fd);
    throw std::bad_alloc();
  }
  m_buffers.push_back(Buffer{map, m_bufferBytes, false});
  return static_cast<int>(m_buffers.size() - 1);
}

// Records in m_status what Receive() returns once the queue is empty: EAGAIN when a frame is
// wanted, EOF at the end. An error is returned to the caller without being recorded there.
int IsolatedEncoderRun::Status(const EncoderReply& reply) {
  switch (reply.m_kind) {
    case EncoderReplyKind::kNeedFrame:
      m_status = AVERROR(EAGAIN);
      return 0;
    case EncoderReplyKind::kEnd:
      m_status = AVERROR_EOF;
      m_hasStatistics = reply.m_hasStatistics;
      m_statistics = reply.m_statistics;
      return 0;
    case EncoderReplyKind::kError:
      return reply.m_code;
    default:
      Malformed(m_flushed ? Phase::kDrain : Phase::kFrames, "an answer that is not an encoder's");
      return kWorkerFailed;
  }
}

// Queued packets go first, so EAGAIN or EOF is seen only after the last of them. This never waits
// for the worker.
int IsolatedEncoderRun::Receive(AVPacket& packet) {
  if (!m_packets.empty()) {
    const EncodedPacket taken = std::move(m_packets.front());
    m_packets.pop_front();
    m_hasStatistics = taken.m_hasStatistics;
    m_statistics = taken.m_statistics;
    return ApplyPacket(taken, packet);
  }
  if (m_ended) {
    return kWorkerFailed;
  }
  // The frame sent last is being encoded: the next one is made meanwhile,
  // and the packets of this one are taken before it goes.
  return m_awaiting ? AVERROR(EAGAIN) : m_status;
}

int IsolatedEncoderRun::Send(const AVFrame* frame) {
  if (m_ended) {
    return kWorkerFailed;
  }
  // The previous frame's answer is read first. It may also let buffers go, which FreeBuffer() can
  // then reuse instead of making another.
  const int settled = Settle();
  if (settled < 0) {
    return settled;
  }
  EncoderReply reply;
  if (frame == nullptr) {
    m_flushed = true;
    // Unlike a frame, the flush is waited for: the packets sent ahead of its reply are all queued
    // when this returns.
    if (!Exchange(MessageType::kFlush, {}, Phase::kDrain, reply)) {
      return kWorkerFailed;
    }
    return Status(reply);
  }
  // The copy below uses the frame's own dimensions, so a larger frame would run past the end of a
  // buffer laid out for the context.
  if (frame->format != m_context->pix_fmt || frame->width != m_context->width ||
      frame->height != m_context->height || m_bufferBytes == 0) {
    return AVERROR(EINVAL);
  }
  int fd = -1;
  const int index = FreeBuffer(fd);
  if (index < 0) {
    Malformed(Phase::kFrames, "the encoder holds every one of the " +
                                  std::to_string(kMostFrameBuffers) + " frame buffers");
    return kWorkerFailed;
  }
  Buffer& buffer = m_buffers[static_cast<std::size_t>(index)];
  EncoderFrame described = DescribeFrame(*frame);
  described.m_buffer = static_cast<std::uint32_t>(index);
  // The size goes along only with a new buffer's descriptor; 0 marks one that was passed before.
  described.m_bufferBytes = fd >= 0 ? buffer.m_bytes : 0;
  described.m_offsets = m_layout.m_offsets;
  described.m_linesizes = m_layout.m_linesizes;
  std::array<std::uint8_t*, 4> planes{};
  auto* base = static_cast<std::uint8_t*>(buffer.m_map);
  for (std::size_t plane = 0; plane < 4; ++plane) {
    planes[plane] = described.m_linesizes[plane] != 0 ? base + described.m_offsets[plane] : nullptr;
  }
  av_image_copy(planes.data(), described.m_linesizes.data(),
                const_cast<const std::uint8_t**>(frame->data), frame->linesize,
                static_cast<AVPixelFormat>(frame->format), frame->width, frame->height);
  // Stays set until a reply lists this index as released, so the pixels aren't overwritten while
  // the encoder may still read them, even if it keeps the frame through several later ones.
  buffer.m_busy = true;
  m_inFlight = FramesSent();
  const bool posted =
      Post(MessageType::kEncodeFrame, EncodeEncoderFrame(described), Phase::kFrames, fd);
  if (fd >= 0) {
    close(fd);  // the worker has its own, and the mapping stays the host's
  }
  return posted ? 0 : kWorkerFailed;
}

const char* IsolatedEncoderRun::Statistics() const {
  return m_hasStatistics ? m_statistics.c_str() : nullptr;
}

// Returns 1 once the worker confirms, or the error it answered with. Settling first keeps a
// pending frame's answer from being taken for this one; that frame's packets stay queued.
int IsolatedEncoderRun::Inject(WorkerFault fault, int ms) {
  if (Settle() < 0) {
    return kWorkerFailed;
  }
  EncoderReply reply;
  if (!Exchange(MessageType::kInject, EncodeInject(fault, ms, 0), Phase::kFrames, reply)) {
    return kWorkerFailed;
  }
  if (reply.m_kind == EncoderReplyKind::kDone) {
    return 1;
  }
  if (reply.m_kind == EncoderReplyKind::kError) {
    return reply.m_code;
  }
  Malformed(Phase::kFrames, "an answer that is not the rehearsal's");
  return kWorkerFailed;
}

std::string IsolatedEncoderRun::ErrorText(int error) const {
  if (error == kWorkerFailed) {
    return m_failure;
  }
  if (error == AVERROR(ENOMEM) && m_settings.m_memoryBytes > 0) {
    return OutOfMemory(m_flushed ? Phase::kDrain : Phase::kFrames);
  }
  return AvErrorText(error);
}

// May be called again: once the worker is ended, the stored outcome is returned. If settling or
// the close exchange fails, EndWorker() has already recorded how the worker ended.
WorkerOutcome IsolatedEncoderRun::Close() {
  if (m_awaiting) {
    Settle();
  }
  if (!m_ended) {
    EncoderReply reply;
    // No frame is sent after the close: the pool's pages are the worker's
    // to free as it exits, not the host's.
    UnmapBuffers();
    if (Exchange(MessageType::kClose, {}, Phase::kClose, reply)) {
      m_channel.Close();
      RecordEndAfterClose(m_pid, m_outcome);
      m_ended = true;
    }
  }
  return m_outcome;
}

}  // namespace MediaHost
}  // namespace Zeltra

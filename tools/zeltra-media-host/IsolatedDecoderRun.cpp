/*
 * Decodes in a separate worker process and hands its pictures to the host as ordinary AVFrames.
 * Open starts the worker; Frame then sends it the released buffers and some packets ahead, and
 * takes the next reply. Receive checks each reply before anything uses it, and kills a worker that
 * is late or sends nonsense. Pictures stay in memory shared with the worker: dropping a frame's
 * last reference queues its buffer in the pool, and the next SendReleases gives it back. Once
 * m_ended is set nothing more is exchanged, and m_failure and m_outcome tell how it went.
 */
#include "IsolatedDecoderRun.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "FfmpegInputTimestamps.h"
#include "WorkerEnding.h"
#include "WorkerZygote.h"

namespace Zeltra {
namespace MediaHost {

// The host's view of a worker's frame pool: each buffer mapped once, and
// which of them the host's frames hold. Frames may outlive the session (a
// frame held by an encoder): each holds the pool and its buffer's mapping.
class HostFramePool {
 public:
  struct Mapping {
    Mapping(void* map, std::uint64_t bytes) : m_map(map), m_bytes(bytes) {}
    ~Mapping() { munmap(m_map, m_bytes); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    void* m_map;
    std::uint64_t m_bytes;
  };

  // What is wrong with taking buffer `index` for a new frame, which comes
  // with the buffer's memfd `fd` (-1 when it has none) of `bytes`.
  std::string Take(std::uint32_t index, int fd, std::uint64_t bytes) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A buffer that the host still holds must not come back with a new picture, which would have
    // overwritten the one being read.
    if (m_held[index]) {
      return "frame buffer " + std::to_string(index) + " is still the host's";
    }
    // A buffer's memfd need come only once: later frames in the same buffer arrive without one and
    // use the mapping made then.
    if (fd < 0) {
      return m_mappings[index] ? std::string()
                               : "frame buffer " + std::to_string(index) + " was never sent";
    }
    struct stat status {};
    const int seals = fcntl(fd, F_GET_SEALS);
    // The seal against shrinking matters as much as the size: if the worker could truncate the
    // file after this check, reading the lost pages would end the host with SIGBUS.
    if (seals < 0 || (seals & F_SEAL_SHRINK) == 0 || fstat(fd, &status) != 0 ||
        static_cast<std::uint64_t>(status.st_size) < bytes) {
      return "frame buffer " + std::to_string(index) + " is not a sealed memfd of " +
             std::to_string(bytes) + " bytes";
    }
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
      return "frame buffer " + std::to_string(index) + " cannot be mapped: " + std::strerror(errno);
    }
    // The mapping outlives the descriptor, which Receive closes after this call. A new memfd for a
    // known index replaces the old mapping.
    m_mappings[index] = std::make_shared<Mapping>(map, bytes);
    return {};
  }

  std::shared_ptr<Mapping> MappingOf(std::uint32_t index) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_mappings[index];
  }

  // Counted against kMostHeldFrameBuffers by TakeFrame; each Hold is matched by one Release.
  void Hold(std::uint32_t index) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_held[index] = true;
    ++m_heldCount;
  }

  void Release(std::uint32_t index) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_held[index]) {
      m_held[index] = false;
      --m_heldCount;
    }
    // Only queued here, because a frame can be dropped on any thread and at any time; the worker
    // hears of it from SendReleases.
    m_released.push_back(index);
  }

  // Unmaps the buffers that no frame of the host's holds: a frame holds its
  // buffer's mapping itself.
  void LetGoOfMappings() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (std::shared_ptr<Mapping>& mapping : m_mappings) {
      mapping.reset();
    }
  }

  std::uint32_t HeldCount() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_heldCount;
  }

  std::vector<std::uint32_t> TakeReleased() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::uint32_t> released;
    // The swap empties the list under the lock, so each release is reported to the worker once.
    released.swap(m_released);
    return released;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::shared_ptr<Mapping>> m_mappings{kMostFrameBuffers};
  // Round brackets are needed: in braces the two values would be taken as the elements of the
  // list, not as a size and a value.
  std::vector<bool> m_held = std::vector<bool>(kMostFrameBuffers, false);
  std::uint32_t m_heldCount = 0;
  std::vector<std::uint32_t> m_released;
};

namespace {

// What a frame's buffer reference keeps alive.
struct FrameHold {
  std::shared_ptr<HostFramePool> m_pool;
  std::shared_ptr<HostFramePool::Mapping> m_mapping;
  std::uint32_t m_index;
};

// libavutil calls this when the last reference to the frame's buffer goes, perhaps after the
// session has ended; the hold keeps the pool alive until then.
void ReleaseFrame(void* opaque, std::uint8_t* /*data*/) {
  auto* hold = static_cast<FrameHold*>(opaque);
  hold->m_pool->Release(hold->m_index);
  delete hold;
}

}  // namespace

double IsolatedDecoderRun::Deadline(double floorMs, double longestFrameMs) noexcept {
  // Before the first frame the longest time is 0 and the floor applies; a stream whose frames have
  // proved slow is then given more time in proportion.
  return std::max(floorMs, kWatchdogMultiple * longestFrameMs);
}

std::unique_ptr<IsolatedDecoderRun> IsolatedDecoderRun::Open(
    const MediaInput& input, PacketFeed& feed, const Settings& settings, const LogCapture& log,
    std::string& reason, WorkerOutcome& outcome) {
  outcome = WorkerOutcome();
  outcome.m_isolated = true;
  WorkerProcess worker;
  if (!SpawnWorker(settings.m_memoryBytes, settings.m_watchdogMs, worker, reason)) {
    outcome.m_isolated = false;
    return nullptr;
  }
  auto run = std::make_unique<IsolatedDecoderRun>(input, feed, settings, worker.m_pid, worker.m_fd);
  // Peeking starts at the oldest packet the feed still has; SendAhead uses this counter only while
  // m_beside is set.
  run->m_peekNext = feed.FirstKept();
  OpenRequest request;
  request.m_codec = settings.m_codec->name;
  request.m_timebase = input.Stream().time_base;
  request.m_averageRate = input.Stream().avg_frame_rate;
  request.m_startOffset = FfmpegInputTimestamps::StartOffset(input.Format(), input.Stream());
  request.m_threads = settings.m_threads;
  request.m_maxPixels = settings.m_maxPixels;
  request.m_uncropped = settings.m_uncropped ? 1 : 0;
  request.m_fault = settings.m_fault;
  request.m_faultMs = settings.m_faultMs;
  request.m_verbose = settings.m_verbose ? 1 : 0;
  WorkerReply reply;
  // A run beside another does not wait for the open's answer: m_opening makes Frame expect it as
  // the first reply, and a refusal shows there as a stop code instead of a null run here.
  if (settings.m_beside) {
    // Its answer comes on the way, before its first frame.
    run->m_opening = true;
    if (!run->Send(MessageType::kOpen, EncodeOpen(request, *input.Stream().codecpar), Phase::kOpen,
                   settings.m_watchdogMs)) {
      reason = run->m_failure;
      outcome = run->m_outcome;
      return nullptr;
    }
    run->m_sinceFrame = DeadlineWatch();
    return run;
  }
  if (!run->Ask(MessageType::kOpen, EncodeOpen(request, *input.Stream().codecpar), Phase::kOpen,
                settings.m_watchdogMs, ReplyKind::kOpened, false, reply)) {
    reason = run->m_failure;
    outcome = run->m_outcome;
    return nullptr;
  }
  if (reply.m_code < 0) {
    // Running out of memory is put down to the limit only when one was set; otherwise the
    // decoder's own reason is given.
    reason = reply.m_code == AVERROR(ENOMEM) && settings.m_memoryBytes > 0
                 ? run->OutOfMemory(Phase::kOpen)
                 : FailureReason(reply.m_code, log);
    // A worker that refused the open is still running, so it is closed to get its outcome. When
    // Ask fails, the worker has already been ended and m_outcome filled.
    outcome = run->Close();
    return nullptr;
  }
  run->m_threads = reply.m_state.m_threadCount;
  run->m_sinceFrame = DeadlineWatch();
  return run;
}

IsolatedDecoderRun::IsolatedDecoderRun(const MediaInput& input, PacketFeed& feed,
                                       const Settings& settings, int pid, int fd)
    : m_stream(input.Stream()),
      m_feed(feed),
      m_settings(settings),
      m_pid(pid),
      m_channel(fd),
      m_pool(std::make_shared<HostFramePool>()),
      m_packet(AllocatePacket()) {
  m_outcome.m_isolated = true;
}

IsolatedDecoderRun::~IsolatedDecoderRun() {
  // A session given up without a close (one replaced by another decoder)
  // has no outcome to report: its worker, likely decoding ahead, is killed
  // rather than waited for.
  if (!m_ended) {
    m_channel.Close();
    AbandonWorker(m_pid);
  }
}

std::string IsolatedDecoderRun::Where(Phase phase) const {
  return WhereIn(phase,
                 m_settings.m_delivered != nullptr ? std::to_string(*m_settings.m_delivered) : "?",
                 "in the drain at the end of the stream");
}

// After this Send, Receive and Frame fail at once, and Failure returns m_failure for
// kWorkerFailed.
void IsolatedDecoderRun::EndWorker(Phase phase, const std::string& what) {
  m_channel.Close();
  m_failure = EndOfClosedWorker(m_pid, m_outcome, Where(phase), what);
  m_ended = true;
}

// Always returns false, so that a caller can return its result directly. The end and the deadline
// are noted before EndWorker, which is handed m_outcome.
bool IsolatedDecoderRun::Hung(Phase phase, double deadlineMs) {
  m_outcome.m_end = WorkerEnd::kWatchdog;
  m_outcome.m_deadlineMs = deadlineMs;
  KillWorker(m_pid);
  std::string what = "hung: ";
  switch (phase) {
    case Phase::kOpen:
      what += "no answer to the open for " + FormatMs(deadlineMs) + " ms";
      break;
    case Phase::kFrames:
      what +=
          "no frame for " + FormatMs(deadlineMs) + " ms after packet " + std::to_string(m_taken);
      break;
    case Phase::kDrain:
      what += "no frame for " + FormatMs(deadlineMs) + " ms after the end of the stream";
      break;
    case Phase::kClose:
      what += "no answer to the close for " + FormatMs(deadlineMs) + " ms";
      break;
  }
  EndWorker(phase, what);
  return false;
}

bool IsolatedDecoderRun::Malformed(Phase phase, const std::string& problem) {
  m_outcome.m_end = WorkerEnd::kKilled;
  KillWorker(m_pid);
  EndWorker(phase, "sent a malformed message " + Where(phase) + ": " + problem);
  return false;
}

bool IsolatedDecoderRun::Send(MessageType type, const std::string& body, Phase phase,
                              double deadlineMs) {
  if (m_ended) {
    return false;
  }
  // Reported as sent although it was not, so that the caller goes on to Receive, which reads what
  // the worker left and then finds the channel closed. False means only that the session has
  // ended.
  if (m_sendsFail) {
    return true;
  }
  const ChannelResult result = m_channel.Send(type, body, deadlineMs);
  if (result == ChannelResult::kTimedOut) {
    return Hung(phase, deadlineMs);
  }
  // A worker that is gone may have left its last messages: they are read
  // before its end is reported.
  m_sendsFail = result != ChannelResult::kDone;
  return true;
}

bool IsolatedDecoderRun::Receive(Phase phase, double deadlineMs, const DeadlineWatch& since,
                                 WorkerReply& reply) {
  for (;;) {
    if (m_ended) {
      return false;
    }
    ReceivedMessage message;
    // The deadline runs from `since` over all the messages read here, so a worker cannot put it
    // off by sending log lines: of 10000 ms, 4000 gone leave 6000, and a time already past gives
    // 0.
    const ChannelResult result =
        m_channel.Receive(message, std::max(0.0, deadlineMs - since.ElapsedMs()));
    const int fd = message.m_fds.empty() ? -1 : message.m_fds.front();
    for (std::size_t index = result == ChannelResult::kDone ? 1 : 0; index < message.m_fds.size();
         ++index) {
      close(message.m_fds[index]);
    }
    if (result != ChannelResult::kDone && fd >= 0) {
      close(fd);
    }
    if (result == ChannelResult::kTimedOut) {
      return Hung(phase, deadlineMs);
    }
    if (result == ChannelResult::kClosed) {
      EndWorker(phase, {});
      return false;
    }
    if (result == ChannelResult::kTooLong) {
      return Malformed(phase,
                       "a message longer than " + std::to_string(kLongestWorkerMessage) + " bytes");
    }
    const std::string problem =
        ParseWorkerMessage(message.m_type, message.m_body.data(), message.m_body.size(),
                           static_cast<int>(message.m_fds.size()), reply);
    if (!problem.empty()) {
      if (fd >= 0) {
        close(fd);
      }
      return Malformed(phase, problem);
    }
    // Log lines are dealt with here and never reach a caller. The line end is noted before it is
    // trimmed: "late\r\n" is passed on as "late" with lineEnds true.
    if (message.m_type == static_cast<std::uint32_t>(MessageType::kLog)) {
      std::string line = reply.m_log;
      const bool lineEnds = !line.empty() && line.back() == '\n';
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
      }
      CaptureMarkedMessage(nullptr, m_settings.m_logMark, line, lineEnds);
      continue;
    }
    // The worker cannot have taken packets that were never sent, and the counts below would be
    // wrong if it were believed.
    if (reply.m_taken > m_lastTag) {
      return Malformed(phase, "packet " + std::to_string(reply.m_taken) + " taken, of the " +
                                  std::to_string(m_lastTag) + " sent");
    }
    // A lower one is no news (the answer made ready for when memory runs
    // out says none).
    reply.m_taken = std::max(reply.m_taken, m_seenTaken);
    m_seenTaken = reply.m_taken;
    // Tags only grow, so the oldest is in front: with 3, 4 and 5 in flight and 4 taken, 3 and 4
    // go, which makes room for SendAhead.
    while (!m_inFlight.empty() && m_inFlight.front().first <= m_seenTaken) {
      m_bytesInFlight -= m_inFlight.front().second;
      m_inFlight.pop_front();
    }
    if (reply.m_kind == ReplyKind::kFrame && phase == Phase::kClose) {
      // Sent before the close, and nobody's: the host has let go of the
      // pool's buffers.
      if (fd >= 0) {
        close(fd);
      }
      return true;
    }
    if (reply.m_kind == ReplyKind::kFrame) {
      // Take comes first because it makes or confirms the mapping that the layout is then checked
      // against. TakeFrame relies on both checks and makes none of its own.
      const std::string taken =
          m_pool->Take(reply.m_frame.m_buffer, fd, reply.m_frame.m_bufferBytes);
      if (fd >= 0) {
        close(fd);
      }
      if (!taken.empty()) {
        return Malformed(phase, taken);
      }
      const auto mapping = m_pool->MappingOf(reply.m_frame.m_buffer);
      // Measured against the size of the mapping itself, which may date from an earlier frame, and
      // not against the size this message states.
      const std::string layout =
          CheckFrameBuffer(reply.m_frame, mapping->m_bytes, m_settings.m_maxPixels);
      if (!layout.empty()) {
        return Malformed(phase, layout);
      }
    }
    return true;
  }
}

bool IsolatedDecoderRun::Ask(MessageType type, const std::string& body, Phase phase,
                             double deadlineMs, ReplyKind answer, bool keep, WorkerReply& reply) {
  // Releases go first, so that a worker waiting for a free buffer can get on to the request.
  if (!SendReleases() || !Send(type, body, phase, deadlineMs)) {
    return false;
  }
  // One watch for the whole wait: replies that come before the answer do not extend the deadline.
  const DeadlineWatch watch;
  for (;;) {
    if (!Receive(phase, deadlineMs, watch, reply)) {
      return false;
    }
    if (reply.m_kind == answer) {
      return true;
    }
    const bool decoding = reply.m_kind == ReplyKind::kFrame ||
                          reply.m_kind == ReplyKind::kNeedPacket ||
                          reply.m_kind == ReplyKind::kEnd || reply.m_kind == ReplyKind::kError;
    // Replies to earlier packets may still be on their way when a request is sent, but nothing can
    // properly come before the answer to the open.
    if (!decoding || phase == Phase::kOpen) {
      return Malformed(phase, phase == Phase::kOpen ? "not the open's answer"
                                                    : "an answer that is not a decoder's");
    }
    // Frame serves the kept replies first and in order, so a request made in mid-stream loses no
    // frame; without `keep` they are dropped.
    if (keep) {
      m_kept.push_back(std::move(reply));
    }
  }
}

bool IsolatedDecoderRun::SendReleases() {
  const std::vector<std::uint32_t> released = m_pool->TakeReleased();
  // Sent when there are buffers to give back or when the count of frames taken has changed, so
  // that the worker learns of copied and held frames alike.
  if (released.empty() && m_framesTaken == m_framesTakenSaid) {
    return true;
  }
  MessageWriter writer;
  // The count comes first, then the indices: 12 frames taken and buffers 3 and 5 free make 12, 3,
  // 5.
  writer.Put(m_framesTaken);
  for (const std::uint32_t index : released) {
    writer.Put(index);
  }
  m_framesTakenSaid = m_framesTaken;
  return Send(MessageType::kRelease, writer.Body(), Decoding(), FrameDeadline());
}

IsolatedDecoderRun::Phase IsolatedDecoderRun::Decoding() const noexcept {
  // The drain begins only when the worker has taken every packet, not when the flush is sent;
  // until then a stall is still put down to a packet.
  return m_flushed && m_seenTaken == m_lastTag ? Phase::kDrain : Phase::kFrames;
}

double IsolatedDecoderRun::FrameDeadline() const noexcept {
  return Deadline(m_settings.m_watchdogMs, m_longestFrameMs);
}

bool IsolatedDecoderRun::SendAhead(std::int64_t before) {
  // Both limits bound what waits in the channel, but with nothing in flight one packet goes
  // whatever its size; otherwise a packet above kBytesAhead could block the stream.
  while (!m_flushed && !m_sendsFail && m_lastTag < before && m_inFlight.size() < kPacketsAhead &&
         (m_inFlight.empty() || m_bytesInFlight < kBytesAhead)) {
    // Tags are the packet's position plus one, so that the first is 1 and 0 is free to mean "no
    // packet" in Tag.
    const std::int64_t tag =
        static_cast<std::int64_t>(m_settings.m_beside ? m_peekNext : m_feed.Position()) + 1;
    bool got = false;
    if (m_settings.m_beside) {
      switch (m_feed.Peek(m_peekNext, *m_packet)) {
        case PacketFeed::Peeked::kPacket:
          ++m_peekNext;
          got = true;
          break;
        case PacketFeed::Peeked::kEnd:
          break;
        case PacketFeed::Peeked::kGone:
          // The session itself is sound, hence true; Frame turns the flag into kPacketGone and
          // SendFirstPackets into false.
          m_peekGone = true;
          return true;
      }
    } else {
      got = m_feed.Next(*m_packet);
    }
    if (!got) {
      if (m_settings.m_start != nullptr) {
        m_settings.m_start->Sent(nullptr, 0);
      }
      // Ends this loop for good: the flush is sent once and no packet follows it.
      m_flushed = true;
      return Send(MessageType::kFlush, EncodeFlush(FfmpegInputTimestamps::ParserTicks(m_stream)),
                  Decoding(), FrameDeadline());
    }
    if (m_settings.m_layout != nullptr) {
      m_hashes.Keep(*m_packet, tag, *m_settings.m_layout);
    }
    if (m_settings.m_start != nullptr) {
      m_settings.m_start->Sent(m_packet.get(), tag);
    }
    const std::string body =
        EncodePacket(*m_packet, tag, FfmpegInputTimestamps::ParserTicks(m_stream));
    // The message body is a string of its own, so the one packet can be emptied and used again for
    // the next.
    av_packet_unref(m_packet.get());
    // Recorded before sending, since Receive judges the worker's count of taken packets by
    // m_lastTag and takes the bytes off again by what is noted here.
    m_lastTag = tag;
    m_inFlight.emplace_back(tag, body.size());
    m_bytesInFlight += body.size();
    if (!Send(MessageType::kPacket, body, Phase::kFrames, FrameDeadline())) {
      return false;
    }
  }
  return true;
}

bool IsolatedDecoderRun::TakeFrame(const WorkerFrame& shared, AVFrame& frame) {
  const auto mapping = m_pool->MappingOf(shared.m_buffer);
  auto* base = static_cast<std::uint8_t*>(mapping->m_map);
  frame.width = shared.m_width;
  frame.height = shared.m_height;
  frame.format = shared.m_format;
  std::array<std::uint8_t*, 4> planes{};
  PlanePointers(shared, base, planes);
  // Held before counting, so that the count includes this frame: with kMostHeldFrameBuffers
  // already out, this one is copied.
  m_pool->Hold(shared.m_buffer);
  if (m_pool->HeldCount() > kMostHeldFrameBuffers) {
    // The host holds many frames (an encoder's look-ahead): this one is
    // copied out, so that the worker always has a buffer to send into.
    const int allocated = av_frame_get_buffer(&frame, 0);
    if (allocated >= 0) {
      av_image_copy(frame.data, frame.linesize, const_cast<const std::uint8_t**>(planes.data()),
                    shared.m_linesizes.data(), static_cast<AVPixelFormat>(shared.m_format),
                    shared.m_width, shared.m_height);
    }
    // Given back whether or not the copy could be made, as the frame does not refer to the shared
    // buffer on this path.
    m_pool->Release(shared.m_buffer);
    if (allocated < 0) {
      throw std::bad_alloc();
    }
  } else {
    // Owned by the buffer reference once av_buffer_create succeeds, and freed by ReleaseFrame; on
    // failure the callback does not run, so both steps are undone by hand.
    auto* hold = new FrameHold{m_pool, mapping, shared.m_buffer};
    // One reference covers the whole mapping, since all the planes lie in it. Being read-only, it
    // makes av_frame_make_writable copy the picture instead of letting the host write into the
    // worker's memory.
    frame.buf[0] =
        av_buffer_create(base, mapping->m_bytes, ReleaseFrame, hold, AV_BUFFER_FLAG_READONLY);
    if (frame.buf[0] == nullptr) {
      delete hold;
      m_pool->Release(shared.m_buffer);
      throw std::bad_alloc();
    }
    for (std::size_t plane = 0; plane < 4; ++plane) {
      frame.data[plane] = planes[plane];
      frame.linesize[plane] = shared.m_linesizes[plane];
    }
  }
  frame.pts = shared.m_pts;
  frame.pkt_dts = shared.m_pktDts;
  frame.best_effort_timestamp = shared.m_bestEffortTimestamp;
  frame.pkt_duration = shared.m_duration;
  frame.pkt_pos = shared.m_pos;
  // Carries the tag of the packet the frame came from, which Tag reads back.
  frame.reordered_opaque = shared.m_reorderedOpaque;
  frame.key_frame = shared.m_keyFrame;
  frame.pict_type = static_cast<AVPictureType>(shared.m_pictType);
  frame.interlaced_frame = shared.m_interlaced;
  frame.top_field_first = shared.m_topFieldFirst;
  frame.repeat_pict = shared.m_repeatPict;
  frame.flags = shared.m_flags;
  frame.decode_error_flags = shared.m_decodeErrorFlags;
  frame.sample_aspect_ratio = shared.m_sampleAspectRatio;
  frame.color_range = static_cast<AVColorRange>(shared.m_colorRange);
  frame.color_primaries = static_cast<AVColorPrimaries>(shared.m_colorPrimaries);
  frame.color_trc = static_cast<AVColorTransferCharacteristic>(shared.m_colorTrc);
  frame.colorspace = static_cast<AVColorSpace>(shared.m_colorSpace);
  frame.chroma_location = static_cast<AVChromaLocation>(shared.m_chromaLocation);
  frame.crop_top = shared.m_cropTop;
  frame.crop_bottom = shared.m_cropBottom;
  frame.crop_left = shared.m_cropLeft;
  frame.crop_right = shared.m_cropRight;
  for (const auto& [type, bytes] : shared.m_sideData) {
    AVFrameSideData* side =
        av_frame_new_side_data(&frame, static_cast<AVFrameSideDataType>(type), bytes.size());
    if (side == nullptr) {
      throw std::bad_alloc();
    }
    std::memcpy(side->data, bytes.data(), bytes.size());
  }
  return true;
}

bool IsolatedDecoderRun::SendFirstPackets() {
  // The bound stops the sending at one batch even if the worker takes packets meanwhile: with
  // FirstKept() at 0, tags 1 to kPacketsAhead go out.
  return SendAhead(static_cast<std::int64_t>(m_feed.FirstKept() + kPacketsAhead)) && !m_peekGone;
}

int IsolatedDecoderRun::NextFrame(AVFrame& frame) { return Frame(frame, true); }

int IsolatedDecoderRun::Poll(AVFrame& frame) { return Frame(frame, false); }

// From here SendAhead takes packets from the feed itself and numbers them by its Position, so the
// tags run on unbroken only if the feed stands just after the last packet peeked.
void IsolatedDecoderRun::Resume(StartCheck* start) noexcept {
  m_settings.m_start = start;
  m_settings.m_beside = false;
  m_settings.m_logMark = nullptr;
}

// Returns 1 with a frame, 0 at the end of the stream, or a code: the decoder's error,
// kWorkerFailed, kPacketGone, or kNotYet when not waiting. The end and errors stick, so later
// calls return the same.
int IsolatedDecoderRun::Frame(AVFrame& frame, bool wait) {
  for (;;) {
    if (m_ended) {
      return kWorkerFailed;
    }
    if (m_stopped) {
      return m_stopCode;
    }
    WorkerReply reply;
    if (!m_kept.empty()) {
      reply = std::move(m_kept.front());
      m_kept.pop_front();
    } else {
      // Done before every read, so that the worker has both free buffers and packets while the
      // host waits for it.
      if (!SendReleases() || !SendAhead()) {
        return kWorkerFailed;
      }
      if (m_peekGone) {
        return kPacketGone;
      }
      if (!wait && !m_channel.Readable()) {
        return kNotYet;
      }
      // The watch is new for each reply, so a worker that asks for packets gets the full deadline
      // again.
      if (!Receive(m_opening ? Phase::kOpen : Decoding(), FrameDeadline(), DeadlineWatch(),
                   reply)) {
        return kWorkerFailed;
      }
    }
    if (m_opening) {
      if (reply.m_kind != ReplyKind::kOpened) {
        Malformed(Phase::kOpen, "not the open's answer");
        return kWorkerFailed;
      }
      m_opening = false;
      if (reply.m_code < 0) {
        m_stopped = true;
        m_stopCode = reply.m_code;
        return m_stopCode;
      }
      m_threads = reply.m_state.m_threadCount;
      continue;
    }
    // Set here and not in Receive, so that they belong to the reply being handed on; m_seenTaken
    // may be ahead of them while replies wait in m_kept.
    m_taken = reply.m_taken;
    m_refused = reply.m_refused;
    switch (reply.m_kind) {
      case ReplyKind::kFrame:
        TakeFrame(reply.m_frame, frame);
        ++m_framesTaken;
        // Measured from frame to frame, so the host's own time between calls is in it too; a
        // longer gap raises FrameDeadline for the rest of the session.
        m_longestFrameMs = std::max(m_longestFrameMs, m_sinceFrame.ElapsedMs());
        m_sinceFrame = DeadlineWatch();
        return 1;
      case ReplyKind::kNeedPacket:
        continue;  // more are sent
      case ReplyKind::kEnd:
      case ReplyKind::kError:
        m_stopped = true;
        m_stopCode = reply.m_kind == ReplyKind::kEnd ? 0 : reply.m_code;
        return m_stopCode;
      default:
        Malformed(Decoding(), "an answer that is not a decoder's");
        return kWorkerFailed;
    }
  }
}

std::string IsolatedDecoderRun::OutOfMemory(Phase phase) const {
  return OutOfMemoryAt(Where(phase), m_settings.m_memoryBytes);
}

std::int64_t IsolatedDecoderRun::Tag(const AVFrame& frame) const noexcept {
  // The worker's value is not taken on trust: with 20 packets sent, 7 stays 7, while 0, 21 or a
  // negative value gives 0.
  return frame.reordered_opaque >= 1 && frame.reordered_opaque <= m_lastTag ? frame.reordered_opaque
                                                                            : 0;
}

std::string IsolatedDecoderRun::Failure(int code, const LogCapture& log) const {
  if (code == kWorkerFailed) {
    return m_failure;
  }
  if (code == AVERROR(ENOMEM) && m_settings.m_memoryBytes > 0) {
    return OutOfMemory(Decoding());
  }
  return FailureReason(code, log);
}

int IsolatedDecoderRun::Inject(WorkerFault fault, int ms) {
  WorkerReply reply;
  // A slow worker is late for the frames it sent ahead too, at once.
  const double deadline =
      FrameDeadline() + (fault == WorkerFault::kSlow ? ms * (1.0 + kMostFrameBuffers) : 0.0);
  // Frames already on their way are kept for Frame, so that the fault does not cost the stream a
  // picture.
  if (!Ask(MessageType::kInject, EncodeInject(fault, ms, static_cast<std::int32_t>(m_framesTaken)),
           Phase::kFrames, deadline, ReplyKind::kDone, true, reply)) {
    return kWorkerFailed;
  }
  if (fault == WorkerFault::kSlow) {
    // The late frame counts as the worker's own time.
    m_longestFrameMs = std::max(m_longestFrameMs, m_sinceFrame.ElapsedMs());
    m_sinceFrame = DeadlineWatch();
  }
  return 1;
}

WorkerOutcome IsolatedDecoderRun::Close() {
  // A second call, or one after a failure, only returns the outcome already recorded. If Ask fails
  // here, the worker has been ended by then and m_outcome says how.
  if (!m_ended) {
    WorkerReply reply;
    m_kept.clear();
    // No frame comes after the close: the pool's pages that the host lets
    // go of now are the worker's to free as it exits, not the host's.
    m_pool->LetGoOfMappings();
    if (Ask(MessageType::kClose, {}, Phase::kClose, m_settings.m_watchdogMs, ReplyKind::kDone,
            false, reply)) {
      m_channel.Close();
      RecordEndAfterClose(m_pid, m_outcome);
      m_ended = true;
    }
  }
  return m_outcome;
}

}  // namespace MediaHost
}  // namespace Zeltra

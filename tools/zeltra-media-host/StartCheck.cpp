#include "StartCheck.h"

#include <cstring>
#include <exception>
#include <new>

#include "Stopwatch.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// The reference's frames are kept this many packets behind the latest at
// most, and the group starts this many groups: a decoder holds no more
// pictures back.
constexpr std::int64_t kTagsKept = 32;
constexpr std::size_t kGroupStartsKept = 64;

// Whether `a` and `b` are the same picture: the same size and pixel format,
// and every byte of their planes the same.
bool SamePicture(const AVFrame& a, const AVFrame& b) {
  if (a.format != b.format || a.width != b.width || a.height != b.height) {
    return false;
  }
  const auto format = static_cast<AVPixelFormat>(a.format);
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  if (descriptor == nullptr) {
    return false;
  }
  const bool subsampled = (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0;
  const int planes = av_pix_fmt_count_planes(format);
  for (int plane = 0; plane < planes; ++plane) {
    const int bytes = av_image_get_linesize(format, a.width, plane);
    const bool chroma = subsampled && (plane == 1 || plane == 2);
    const int rows = chroma ? AV_CEIL_RSHIFT(a.height, descriptor->log2_chroma_h) : a.height;
    for (int row = 0; row < rows && bytes > 0; ++row) {
      if (std::memcmp(a.data[plane] + static_cast<std::ptrdiff_t>(row) * a.linesize[plane],
                      b.data[plane] + static_cast<std::ptrdiff_t>(row) * b.linesize[plane],
                      static_cast<std::size_t>(bytes)) != 0) {
        return false;
      }
    }
  }
  return true;
}

bool Hardware(const AVFrame& frame) {
  const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  return format == nullptr || (format->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0;
}

}  // namespace

StartCheck::StartCheck(const MediaInput& input, const ReferenceDecoder& reference, int every,
                       std::int64_t maxPixels, StartChecks& report)
    : m_input(input),
      m_reference(reference),
      m_every(every),
      m_maxPixels(maxPixels),
      m_report(report),
      m_thread([this] { Run(); }) {
  m_report.m_reference = reference.m_implementation;
  m_report.m_referenceCodec = reference.m_codec;
  m_report.m_every = every;
}

StartCheck::~StartCheck() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  m_thread.join();
  m_report.m_ms = m_ms;
  if (m_report.m_problem.empty()) {
    m_report.m_problem = m_problem;
  }
}

bool StartCheck::Checked(std::int64_t group) const noexcept {
  return group == 0 || (m_every > 0 && group % m_every == 0);
}

std::int64_t StartCheck::GroupOf(std::int64_t tag) const {
  auto start = m_groupStarts.upper_bound(tag);
  if (tag <= 0 || start == m_groupStarts.begin()) {
    return -1;
  }
  return (--start)->second;
}

void StartCheck::Queue(Work::Kind kind, const AVPacket* packet, std::int64_t tag) {
  Work work{kind, nullptr, tag};
  if (packet != nullptr) {
    work.m_packet = AllocatePacket();
    if (av_packet_ref(work.m_packet.get(), packet) < 0) {
      throw std::bad_alloc();
    }
  }
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_work.push_back(std::move(work));
  }
  m_changed.notify_all();
}

void StartCheck::Sent(const AVPacket* packet, std::int64_t tag) {
  if (packet == nullptr) {
    if (m_referenceOpen) {
      Queue(Work::kFeed, nullptr, 0);  // its last frames
      Queue(Work::kClose, nullptr, 0);
      m_referenceOpen = false;
    }
    return;
  }
  if (tag <= m_lastTag) {
    return;  // fed again: the reference has had it
  }
  m_lastTag = tag;
  if (tag == 1 || (packet->flags & AV_PKT_FLAG_KEY) != 0) {
    const std::int64_t group = tag == 1 ? 0 : m_groups;
    m_groups = group + 1;
    m_groupStarts[tag] = group;
    if (m_groupStarts.size() > kGroupStartsKept) {
      m_groupStarts.erase(m_groupStarts.begin());
    }
    if (!Checked(group) || !m_comparing) {
      if (m_referenceOpen) {
        Queue(Work::kFeed, nullptr, 0);
        Queue(Work::kClose, nullptr, 0);
        m_referenceOpen = false;
      }
    } else {
      if (!m_referenceOpen) {
        Queue(Work::kOpen, nullptr, 0);
        m_referenceOpen = true;
      }
      ++m_report.m_groups;
    }
  }
  if (m_referenceOpen) {
    Queue(Work::kFeed, packet, tag);
  }
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_frames.erase(m_frames.begin(), m_frames.lower_bound(tag - kTagsKept));
}

void StartCheck::WaitFor(std::unique_lock<std::mutex>& lock, std::int64_t tag) {
  m_changed.wait(lock, [this, tag] {
    return (m_work.empty() && !m_working) || (tag != 0 && m_frames.count(tag) != 0);
  });
  m_report.m_ms = m_ms;
  if (m_report.m_problem.empty()) {
    m_report.m_problem = m_problem;
  }
}

bool StartCheck::Waits(std::int64_t tag) {
  const std::int64_t group = GroupOf(tag);
  // Only the latest group is being fed to the reference: the frames of an
  // earlier one have all come out.
  if (!m_comparing || !m_referenceOpen || group < 0 || group != m_groups - 1) {
    return false;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  WaitFor(lock, tag);
  return !m_failed && m_frames.count(tag) == 0;
}

StartCheck::Result StartCheck::Compare(const AVFrame& frame, std::int64_t tag,
                                       std::int64_t number) {
  if (!m_comparing) {
    return Result::kNotChecked;
  }
  const std::int64_t group = GroupOf(tag);
  FramePtr reference;
  if (group >= 0 && Checked(group) && !Hardware(frame)) {
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitFor(lock, tag);
    const auto kept = m_frames.find(tag);
    if (kept != m_frames.end()) {
      reference = std::move(kept->second.front());
      kept->second.pop_front();
      if (kept->second.empty()) {
        m_frames.erase(kept);
      }
    }
  }
  if (!reference) {
    ++m_report.m_unchecked;
    return Result::kNotChecked;
  }
  const Stopwatch watch;
  const Result result = SamePicture(frame, *reference) ? Result::kMatches : Result::kDiffers;
  m_report.m_comparedMs += watch.ElapsedMs();
  ++m_report.m_checked;
  if (result == Result::kMatches) {
    m_lastCompared = number;
  } else if (m_report.m_differingFrame < 0) {
    m_report.m_differingFrame = number;
    // The frames delivered since the last one that matched: any of them
    // may be wrong too.
    if (m_lastCompared + 1 < number) {
      m_report.m_uncheckedFrom = m_lastCompared + 1;
      m_report.m_uncheckedTo = number - 1;
    }
  }
  return result;
}

void StartCheck::SetComparing(bool comparing) {
  m_comparing = comparing;
  if (!comparing && m_referenceOpen) {
    Queue(Work::kClose, nullptr, 0);
    m_referenceOpen = false;
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitFor(lock, 0);
    m_frames.clear();
  }
}

void StartCheck::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_stopping || !m_work.empty(); });
    if (m_stopping) {
      return;
    }
    Work work = std::move(m_work.front());
    m_work.pop_front();
    if (m_failed) {
      continue;
    }
    m_working = true;
    lock.unlock();
    const Stopwatch watch;
    try {
      if (work.m_kind == Work::kOpen) {
        Open();
      } else if (work.m_kind == Work::kFeed) {
        if (m_context) {
          Feed(work.m_packet.get(), work.m_tag);
        }
      } else {
        m_context.reset();
      }
    } catch (const std::exception&) {
      m_context.reset();
      GiveUp("out of memory");
    }
    work.m_packet.reset();
    lock.lock();
    m_ms += watch.ElapsedMs();
    m_working = false;
    m_changed.notify_all();
  }
}

void StartCheck::Open() {
  const AVCodec* codec = avcodec_find_decoder_by_name(m_reference.m_codec);
  if (codec == nullptr) {
    GiveUp(std::string("libavcodec has no ") + m_reference.m_codec + " decoder");
    return;
  }
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) {
    throw std::bad_alloc();
  }
  int result = avcodec_parameters_to_context(context.get(), m_input.Stream().codecpar);
  if (result >= 0) {
    context->pkt_timebase = m_input.Stream().time_base;
    context->thread_count = 1;
    context->max_pixels = m_maxPixels;
    // What the reference logs is not the serving decoder's error count.
    context->log_level_offset = AV_LOG_TRACE;
    result = avcodec_open2(context.get(), codec, nullptr);
  }
  if (result < 0) {
    GiveUp(std::string("the reference decoder ") + m_reference.m_codec + " failed to open");
    return;
  }
  m_context = std::move(context);
}

void StartCheck::Feed(const AVPacket* packet, std::int64_t tag) {
  if (packet != nullptr) {
    m_context->reordered_opaque = tag;
  }
  for (;;) {
    const int sent = avcodec_send_packet(m_context.get(), packet);
    // Its frames until it wants the packet again, or all of them after the
    // flush.
    for (;;) {
      FramePtr frame = AllocateFrame();
      const int received = avcodec_receive_frame(m_context.get(), frame.get());
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
        break;
      }
      if (received == AVERROR_INVALIDDATA) {
        continue;
      }
      if (received < 0) {
        m_context.reset();
        GiveUp(std::string("the reference decoder ") + m_reference.m_codec + " failed");
        return;
      }
      const std::int64_t from = frame->reordered_opaque;
      if (from >= 1) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_frames[from].push_back(std::move(frame));
        m_changed.notify_all();
      }
    }
    if (sent != AVERROR(EAGAIN)) {
      return;  // taken, or refused as a decoder refuses damage
    }
  }
}

void StartCheck::GiveUp(const std::string& why) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_failed) {
    m_failed = true;
    m_problem = why;
  }
}

}  // namespace MediaHost
}  // namespace Zeltra

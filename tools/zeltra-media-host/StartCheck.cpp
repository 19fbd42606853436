#include "StartCheck.h"

#include <cstring>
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
      m_report(report) {
  m_report.m_reference = reference.m_implementation;
  m_report.m_referenceCodec = reference.m_codec;
  m_report.m_every = every;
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

void StartCheck::Sent(const AVPacket* packet, std::int64_t tag) {
  if (packet == nullptr) {
    if (m_context) {
      const Stopwatch watch;
      Feed(nullptr, 0);
      Close();
      m_report.m_ms += watch.ElapsedMs();
    }
    return;
  }
  if (tag <= m_lastTag) {
    return;  // fed again: the reference has had it
  }
  m_lastTag = tag;
  const Stopwatch watch;
  if (tag == 1 || (packet->flags & AV_PKT_FLAG_KEY) != 0) {
    const std::int64_t group = tag == 1 ? 0 : m_groups;
    m_groups = group + 1;
    m_groupStarts[tag] = group;
    if (m_groupStarts.size() > kGroupStartsKept) {
      m_groupStarts.erase(m_groupStarts.begin());
    }
    if (!Checked(group) || !m_comparing) {
      if (m_context) {
        Feed(nullptr, 0);  // its group's last frames
        Close();
      }
    } else if (m_report.m_problem.empty()) {
      if (!m_context) {
        Open();
      }
      m_report.m_groups += m_context ? 1 : 0;
    }
  }
  if (m_context) {
    Feed(packet, tag);
  }
  m_frames.erase(m_frames.begin(), m_frames.lower_bound(tag - kTagsKept));
  m_report.m_ms += watch.ElapsedMs();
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
        GiveUp(std::string("the reference decoder ") + m_reference.m_codec + " failed");
        return;
      }
      const std::int64_t from = frame->reordered_opaque;
      if (from >= 1 && from <= m_lastTag) {
        m_frames[from].push_back(std::move(frame));
      }
    }
    if (sent != AVERROR(EAGAIN)) {
      return;  // taken, or refused as a decoder refuses damage
    }
  }
}

void StartCheck::Close() { m_context.reset(); }

void StartCheck::GiveUp(const std::string& why) {
  if (m_report.m_problem.empty()) {
    m_report.m_problem = why;
  }
  Close();
}

bool StartCheck::Waits(std::int64_t tag) const {
  if (!m_comparing || !m_context || m_frames.count(tag) != 0) {
    return false;
  }
  const std::int64_t group = GroupOf(tag);
  // The reference is fed the latest group: its frames may be still to come.
  return group >= 0 && group == m_groups - 1;
}

StartCheck::Result StartCheck::Compare(const AVFrame& frame, std::int64_t tag,
                                       std::int64_t number) {
  if (!m_comparing) {
    return Result::kNotChecked;
  }
  const Stopwatch watch;
  Result result = Result::kNotChecked;
  const std::int64_t group = GroupOf(tag);
  const auto kept = m_frames.find(tag);
  if (group >= 0 && Checked(group) && kept != m_frames.end() && !Hardware(frame)) {
    FramePtr reference = std::move(kept->second.front());
    kept->second.pop_front();
    if (kept->second.empty()) {
      m_frames.erase(kept);
    }
    result = SamePicture(frame, *reference) ? Result::kMatches : Result::kDiffers;
  }
  if (result == Result::kNotChecked) {
    ++m_report.m_unchecked;
  } else {
    ++m_report.m_checked;
    if (result == Result::kDiffers && m_report.m_differingFrame < 0) {
      m_report.m_differingFrame = number;
      // The frames delivered since the last one compared: any of them may
      // be wrong too.
      if (m_lastCompared + 1 < number) {
        m_report.m_uncheckedFrom = m_lastCompared + 1;
        m_report.m_uncheckedTo = number - 1;
      }
    }
    if (result == Result::kMatches) {
      m_lastCompared = number;
    }
  }
  m_report.m_ms += watch.ElapsedMs();
  return result;
}

void StartCheck::SetComparing(bool comparing) {
  m_comparing = comparing;
  if (!comparing) {
    Close();
    m_frames.clear();
  }
}

}  // namespace MediaHost
}  // namespace Zeltra

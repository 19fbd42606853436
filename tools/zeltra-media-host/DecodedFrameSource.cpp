/*
 * Decodes an input's video stream and hands out its frames one by one, numbered in frames. The
 * constructor decodes one frame ahead, because the pixel format and picture properties come from a
 * real frame, and puts it in m_kept, where Next() finds it first. Next() serves m_kept from
 * m_replay on and then calls Decode(); Rewind() sets m_replay back so that another encoder gets
 * the same frames. NextPass() runs Open() again and starts with an empty store.
 */
#include "DecodedFrameSource.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// The stream's frame rate, or 25 frames a second when it states none.
AVRational FrameRate(const AVStream& stream) {
  if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0) {
    return stream.avg_frame_rate;
  }
  if (stream.r_frame_rate.num > 0 && stream.r_frame_rate.den > 0) {
    return stream.r_frame_rate;
  }
  return AVRational{25, 1};
}

// The size with lines packed (alignment 1), without their padding; a size that cannot be computed
// counts as 0. A 1920x1080 yuv420p frame takes 3110400 bytes, so 172 of them fit into
// kKeptBytesLimit.
std::size_t FrameBytes(const AVFrame& frame) {
  const int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(frame.format), frame.width,
                                            frame.height, 1);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// What the pictures mean, as the ffmpeg program hands it to its encoders:
// the first decoded frame's properties, with the sample aspect ratio of the
// container where it states one (which a transposed frame has already).
PictureProperties PropertiesOf(const AVStream& stream, const AVFrame& frame, bool transposed) {
  PictureProperties properties;
  properties.m_sampleAspectRatio = stream.sample_aspect_ratio.num > 0 && !transposed
                                       ? stream.sample_aspect_ratio
                                       : frame.sample_aspect_ratio;
  properties.m_colorRange = frame.color_range;
  properties.m_colorPrimaries = frame.color_primaries;
  properties.m_colorTransfer = frame.color_trc;
  properties.m_colorSpace = frame.colorspace;
  properties.m_chromaLocation = frame.chroma_location;
  if (frame.interlaced_frame == 0) {
    properties.m_fieldOrder = AV_FIELD_PROGRESSIVE;
  } else {
    properties.m_fieldOrder = frame.top_field_first != 0 ? AV_FIELD_TB : AV_FIELD_BT;
  }
  return properties;
}

// Shares the picture buffers instead of copying pixels, so a kept frame costs no second picture.
FramePtr NewReference(const AVFrame& frame) {
  FramePtr copy = AllocateFrame();
  if (av_frame_ref(copy.get(), &frame) < 0) {
    throw std::bad_alloc();
  }
  return copy;
}

}  // namespace

DecodedFrameSource::DecodedFrameSource(Proc::PolicyDefault& policy, const PolicyOptions& options,
                                       const DecodeRequest& request, Job& job,
                                       CandidateFinder findCandidates)
    : m_policy(policy),
      m_options(options),
      m_request(request),
      m_job(job),
      m_findCandidates(std::move(findCandidates)) {
  const Stopwatch total;
  Open();
  // The first frame tells the pixel format that the encoders are set up for.
  FramePtr first = Decode();
  if (!first) {
    throw MediaError(m_input->Path() + ": the video stream has no frame");
  }
  m_job.m_toFirstOutputMs = total.ElapsedMs();
  m_shape.m_format = static_cast<AVPixelFormat>(first->format);
  m_shape.m_properties = PropertiesOf(m_input->Stream(), *first, m_rotation.Transposes());
  m_kept.push_back(std::move(first));
  m_keptBytes = FrameBytes(*m_kept.front());
}

DecodedFrameSource::~DecodedFrameSource() = default;

void DecodedFrameSource::Open() {
  Stopwatch probe;
  // The decoder was built on the old m_input, so it has to go before the assignment below destroys
  // that input.
  m_decoder.reset();
  m_input =
      std::make_unique<MediaInput>(m_request.m_input, m_request.m_stream, m_request.m_maxPixels);
  m_job.m_probeMs += probe.ElapsedMs();
  m_candidates = PrepareDecode(m_policy, m_options, m_request, m_findCandidates, *m_input, m_job);
  const AVStream& stream = m_input->Stream();
  m_shape.m_width = stream.codecpar->width;
  m_shape.m_height = stream.codecpar->height;
  m_shape.m_frameRate = FrameRate(stream);
  if (m_request.m_autorotate) {
    m_rotation = PictureRotation::For(stream);
  }
  if (m_rotation.Transposes()) {
    std::swap(m_shape.m_width, m_shape.m_height);
  }
  m_streamTimeBase = stream.time_base;
  m_decoder = std::make_unique<FallbackDecoder>(*m_input, m_request, m_policy, m_job.m_codecId,
                                                m_candidates, m_job);
  // Empty while the constructor runs; on a later read this connects the new input to the sink that
  // CopyStreams() stored.
  if (m_copySink) {
    m_input->SetOtherStreams(m_copiedStreams, m_copySink);
  }
  m_job.m_frames = 0;
  const std::int64_t start = m_input->Format().start_time;
  m_zeroTimestamp = start == AV_NOPTS_VALUE
                        ? AV_NOPTS_VALUE
                        : av_rescale_q(start, AVRational{1, AV_TIME_BASE}, m_streamTimeBase);
  m_lastPts = -1;
  m_ended = false;
}

std::int64_t DecodedFrameSource::ExpectedFrames() const noexcept {
  const std::int64_t duration = m_input->Format().duration;
  if (duration <= 0) {
    return 0;
  }
  return av_rescale_q(duration, AVRational{1, AV_TIME_BASE}, av_inv_q(m_shape.m_frameRate));
}

FramePtr DecodedFrameSource::Decode() {
  if (m_ended) {
    return nullptr;
  }
  FramePtr frame = AllocateFrame();
  if (!m_decoder->Next(*frame)) {
    // Set before the checks, which may throw: a further call then returns null and does not read
    // on or check again.
    m_ended = true;
    CheckComplete(*m_input, m_job.m_frames);
    CheckUndamaged(m_request, m_job);
    return nullptr;
  }
  ++m_job.m_frames;
  // Frames in presentation order, counted in frames from the input's
  // start: its timing where it is regular, never two frames at one pts.
  const std::int64_t timestamp = frame->best_effort_timestamp;
  std::int64_t pts = m_lastPts + 1;
  if (timestamp != AV_NOPTS_VALUE) {
    if (m_zeroTimestamp == AV_NOPTS_VALUE) {
      m_zeroTimestamp = timestamp;
    }
    // The rescaled timestamp may leave gaps but never falls behind m_lastPts + 1. At 25 frames a
    // second and a 1/1000 time base, timestamps 0, 40, 40 and 200 after the zero give pts 0, 1, 2
    // and 5; one before the zero cannot make a pts negative.
    pts = std::max(pts, av_rescale_q(timestamp - m_zeroTimestamp, m_streamTimeBase,
                                     av_inv_q(m_shape.m_frameRate)));
  }
  frame->pts = pts;
  m_lastPts = pts;
  if (m_rotation.Turns()) {
    return m_rotation.Apply(*frame, m_input->Path());
  }
  return frame;
}

FramePtr DecodedFrameSource::Next() {
  if (m_replay < m_kept.size()) {
    return NewReference(*m_kept[m_replay++]);
  }
  FramePtr frame = Decode();
  if (frame && m_keeping) {
    m_keptBytes += FrameBytes(*frame);
    // Past the limit the whole store goes, as a replay with frames missing would be useless.
    // m_keptBytes stays above the limit, so later frames are not kept either; they are still
    // delivered, and only Rewind() fails.
    if (m_keptBytes > kKeptBytesLimit) {
      m_overflowed = true;
      m_kept.clear();
    } else {
      m_kept.push_back(NewReference(*frame));
    }
    // Points past the end, so that the next call decodes and does not hand out this frame again.
    m_replay = m_kept.size();
  }
  return frame;
}

void DecodedFrameSource::Rewind() {
  if (m_overflowed) {
    throw MediaError(m_input->Path() + ": cannot try the next encoder: the frames given to the " +
                     "last one outgrew the " + std::to_string(kKeptBytesLimit >> 20) +
                     " MiB kept for that");
  }
  m_replay = 0;
}

// Drops kept frames that were not handed out yet as well, so the one decoded ahead must be taken
// through Next() before this call.
void DecodedFrameSource::StopKeeping() noexcept {
  m_keeping = false;
  m_kept.clear();
  m_replay = 0;
}

void DecodedFrameSource::CopyStreams(std::vector<int> streams, MediaInput::PacketSink sink,
                                     std::function<void()> reread) {
  m_copiedStreams = std::move(streams);
  m_copySink = std::move(sink);
  m_reread = std::move(reread);
  m_input->SetOtherStreams(m_copiedStreams, m_copySink);
}

void DecodedFrameSource::NextPass() {
  if (m_input->IsStandardInput()) {
    throw MediaError(
        "standard input: a second pass needs the input again, which a pipe "
        "cannot give; give a file");
  }
  if (m_reread) {
    m_reread();
  }
  // Passes are numbered only once there is a second one: what the first recorded is marked 1 here,
  // and the decoder opened below gets 2.
  if (m_pass == 0) {
    for (Attempt& attempt : m_job.m_attempts) {
      attempt.m_pass = 1;
    }
    for (ServedFrames& served : m_job.m_served) {
      served.m_pass = 1;
    }
    m_pass = 1;
  }
  // Renews the size, rate and timestamps, while the pixel format and properties in m_shape stay
  // those of the first pass. No frame is decoded ahead here, so the first Next() decodes.
  Open();
  m_decoder->SetPass(++m_pass);
  m_kept.clear();
  m_replay = 0;
  m_keptBytes = 0;
  m_keeping = true;
  m_overflowed = false;
}

}  // namespace MediaHost
}  // namespace Zeltra

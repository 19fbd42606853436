/*
 * Carries a video encoder's settings, frames, packets and replies across a process boundary as
 * flat message bodies. On the sending side a Describe function copies an FFmpeg structure into a
 * plain one and an Encode function writes that out; on the receiving side a Parse function reads
 * it back and an Apply function copies it into FFmpeg's structure. The Visit templates hold the
 * order of the plain fields once, for writer and reader alike. Parsing comes before applying,
 * because the Apply functions cast numbers to FFmpeg's enums without looking at them again.
 * ParseEncoderMessage is the entry point for what the encoder's side sends, and answers with a
 * description of the problem, or an empty string.
 */
#include "EncoderProtocol.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// The packet flags that an encoder sets.
constexpr std::int32_t kPacketFlags = AV_PKT_FLAG_KEY | AV_PKT_FLAG_CORRUPT | AV_PKT_FLAG_DISCARD |
                                      AV_PKT_FLAG_TRUSTED | AV_PKT_FLAG_DISPOSABLE;
// The most side data entries taken with one packet: 32 pass, 33 are refused before the first of
// them is read.
constexpr std::uint32_t kMostPacketSideData = 32;

// The order of the visits is the layout of the open request in the message. EncodeEncoderOpen and
// ParseEncoderOpen both go through this list, so a field added or moved here changes both
// together, and the two processes must agree on it. The strings are left out, since reading them
// needs a length limit.
template <typename Visit>
void VisitOpenFields(EncoderOpenRequest& request, Visit&& visit) {
  visit(request.m_width);
  visit(request.m_height);
  visit(request.m_format);
  visit(request.m_framerate.num);
  visit(request.m_framerate.den);
  visit(request.m_timeBase.num);
  visit(request.m_timeBase.den);
  visit(request.m_bitRate);
  visit(request.m_gopSize);
  visit(request.m_maxBFrames);
  visit(request.m_threads);
  visit(request.m_flags);
  visit(request.m_sampleAspectRatio.num);
  visit(request.m_sampleAspectRatio.den);
  visit(request.m_colorRange);
  visit(request.m_colorPrimaries);
  visit(request.m_colorTrc);
  visit(request.m_colorSpace);
  visit(request.m_chromaLocation);
  visit(request.m_fieldOrder);
  visit(request.m_fault);
  visit(request.m_faultMs);
  visit(request.m_verbose);
}

// The fixed part of a frame message, shared by EncodeEncoderFrame and ParseEncoderFrame. Side data
// varies in number and follows behind it, with a count in front.
template <typename Visit>
void VisitFrameFields(EncoderFrame& frame, Visit&& visit) {
  visit(frame.m_buffer);
  visit(frame.m_bufferBytes);
  visit(frame.m_width);
  visit(frame.m_height);
  visit(frame.m_format);
  visit(frame.m_pts);
  visit(frame.m_duration);
  visit(frame.m_pictType);
  visit(frame.m_keyFrame);
  visit(frame.m_interlaced);
  visit(frame.m_topFieldFirst);
  visit(frame.m_repeatPict);
  visit(frame.m_sampleAspectRatio.num);
  visit(frame.m_sampleAspectRatio.den);
  visit(frame.m_colorRange);
  visit(frame.m_colorPrimaries);
  visit(frame.m_colorTrc);
  visit(frame.m_colorSpace);
  visit(frame.m_chromaLocation);
  // Four pairs travel whatever the pixel format, in the order offset 0, line size 0, offset 1,
  // line size 1 and so on, so the fixed part has the same fields for a format with one plane as
  // for one with three.
  for (int plane = 0; plane < 4; ++plane) {
    visit(frame.m_offsets[plane]);
    visit(frame.m_linesizes[plane]);
  }
}

// The fixed part of an opened encoder's state, used by both EncodeEncoderReply and
// ParseReplyMessage. The extradata comes after it as a string with its own limit.
template <typename Visit>
void VisitOpenedFields(OpenedEncoderState& state, Visit&& visit) {
  visit(state.m_timeBase.num);
  visit(state.m_timeBase.den);
  visit(state.m_framerate.num);
  visit(state.m_framerate.den);
  visit(state.m_codecId);
  visit(state.m_codecTag);
  visit(state.m_format);
  visit(state.m_bitRate);
  visit(state.m_bitsPerCodedSample);
  visit(state.m_bitsPerRawSample);
  visit(state.m_profile);
  visit(state.m_level);
  visit(state.m_width);
  visit(state.m_height);
  visit(state.m_sampleAspectRatio.num);
  visit(state.m_sampleAspectRatio.den);
  visit(state.m_fieldOrder);
  visit(state.m_colorRange);
  visit(state.m_colorPrimaries);
  visit(state.m_colorTrc);
  visit(state.m_colorSpace);
  visit(state.m_chromaLocation);
  visit(state.m_videoDelay);
}

// The packet's timing and flags, which come first in its message; the data, side data and
// statistics follow.
template <typename Visit>
void VisitPacketFields(EncodedPacket& packet, Visit&& visit) {
  visit(packet.m_pts);
  visit(packet.m_dts);
  visit(packet.m_duration);
  visit(packet.m_flags);
}

// Both bounds are included, so callers that have an FFmpeg count pass it less one.
bool InRange(std::int32_t value, std::int32_t lowest, std::int32_t highest) {
  return value >= lowest && value <= highest;
}

// FFmpeg's NB constants are one past the last known value, hence the "- 1". The numbers become
// enum values in ApplyOpened, so one that this build of FFmpeg doesn't know has to stop here.
bool ColoursInRange(std::int32_t range, std::int32_t primaries, std::int32_t trc,
                    std::int32_t space, std::int32_t location) {
  return InRange(range, 0, AVCOL_RANGE_NB - 1) && InRange(primaries, 0, AVCOL_PRI_NB - 1) &&
         InRange(trc, 0, AVCOL_TRC_NB - 1) && InRange(space, 0, AVCOL_SPC_NB - 1) &&
         InRange(location, 0, AVCHROMA_LOC_NB - 1);
}

// Reads a string that may be absent: a flag, then the string.
bool GetOptional(MessageReader& reader, bool& present, std::string& text, std::size_t longest) {
  std::uint8_t flag = 0;
  // The flag is 0 or 1 and nothing else; a 2 means that reader and writer disagree about the
  // layout.
  if (!reader.Get(flag) || flag > 1) {
    return false;
  }
  present = flag == 1;
  // The string is read even when it is absent, because PutOptional writes one in both cases. An
  // absent string must then be empty: flag 0 followed by three bytes of text is refused.
  return reader.GetBytes(text, longest) && (present || text.empty());
}

// Writes a flag and a string in both cases. Text left over in a field that is marked absent is
// replaced by an empty string, as GetOptional would refuse it otherwise.
void PutOptional(MessageWriter& writer, bool present, const std::string& text) {
  writer.Put(static_cast<std::uint8_t>(present ? 1 : 0));
  writer.PutString(present ? text : std::string());
}

// What is wrong with the opened encoder's state, or an empty string.
std::string CheckOpened(const OpenedEncoderState& state) {
  // Both parts of both fractions must be above zero: 1/25 passes, while FFmpeg's "unknown" value
  // 0/1 does not.
  if (state.m_timeBase.num <= 0 || state.m_timeBase.den <= 0 || state.m_framerate.num <= 0 ||
      state.m_framerate.den <= 0) {
    return "an opened encoder without a time base and a frame rate";
  }
  // The descriptor isn't used; FFmpeg returns null for an id it doesn't know, which makes the
  // lookup a test of the number.
  if (avcodec_descriptor_get(static_cast<AVCodecID>(state.m_codecId)) == nullptr) {
    return "an opened encoder of unknown codec " + std::to_string(state.m_codecId);
  }
  // AV_PIX_FMT_NONE is -1, so negative formats are turned away before the lookup. As with the
  // codec, only whether a descriptor exists matters. A side of 65536 still passes, 65537 doesn't.
  const AVPixFmtDescriptor* descriptor =
      state.m_format >= 0 ? av_pix_fmt_desc_get(static_cast<AVPixelFormat>(state.m_format))
                          : nullptr;
  if (descriptor == nullptr || state.m_width <= 0 || state.m_height <= 0 || state.m_width > 65536 ||
      state.m_height > 65536) {
    return "an opened encoder of " + std::to_string(state.m_width) + "x" +
           std::to_string(state.m_height) + " in pixel format " + std::to_string(state.m_format);
  }
  // Zero is allowed here, unlike in the time base: a sample aspect ratio of 0/1 means unknown in
  // FFmpeg, and a bit rate of 0 is one that isn't set. AV_FIELD_BT is the highest field order
  // accepted.
  if (state.m_sampleAspectRatio.num < 0 || state.m_sampleAspectRatio.den < 0 ||
      state.m_bitRate < 0 || !InRange(state.m_fieldOrder, 0, AV_FIELD_BT) ||
      !InRange(state.m_videoDelay, 0, 64) ||
      !ColoursInRange(state.m_colorRange, state.m_colorPrimaries, state.m_colorTrc,
                      state.m_colorSpace, state.m_chromaLocation)) {
    return "an opened encoder's fields are out of their range";
  }
  return {};
}

// Reads a packet in the order in which EncodeEncodedPacket writes it: fixed fields, data, side
// data count, the entries, then the optional statistics. Returns the first problem found, and
// `packet` may be partly filled by then, so it is of use only after an empty string.
std::string ParsePacketMessage(MessageReader& reader, int fdCount, EncodedPacket& packet) {
  // Starts from a blank packet, since side data is appended below and a reused one would keep its
  // old entries.
  packet = EncodedPacket();
  if (fdCount != 0) {
    return "a packet with a descriptor";
  }
  auto get = [&reader](auto& value) { reader.Get(value); };
  VisitPacketFields(packet, get);
  std::uint32_t sideCount = 0;
  if (!reader.GetBytes(packet.m_data, kLongestEncoderMessage) || !reader.Get(sideCount)) {
    return "a packet cut short";
  }
  // The mask leaves the bits outside kPacketFlags, so a single unexpected bit is enough to refuse
  // the packet, even beside a valid key frame flag.
  if ((packet.m_flags & ~kPacketFlags) != 0 || packet.m_duration < 0) {
    return "a packet of " + std::to_string(packet.m_data.size()) + " bytes, flags " +
           std::to_string(packet.m_flags) + " and duration " + std::to_string(packet.m_duration);
  }
  // Checked ahead of the loop, so that a wrong count can't make it run on or let the list grow.
  if (sideCount > kMostPacketSideData) {
    return std::to_string(sideCount) + " side data entries, more than " +
           std::to_string(kMostPacketSideData);
  }
  for (std::uint32_t index = 0; index < sideCount; ++index) {
    std::int32_t type = 0;
    std::string bytes;
    if (!reader.Get(type) || !reader.GetBytes(bytes, kLongestEncoderMessage)) {
      return "side data cut short";
    }
    // ApplyPacket casts this number to AVPacketSideDataType, so it must be one that FFmpeg
    // defines.
    if (type < 0 || type >= AV_PKT_DATA_NB) {
      return "packet side data of unknown type " + std::to_string(type);
    }
    packet.m_sideData.emplace_back(type, std::move(bytes));
  }
  if (!GetOptional(reader, packet.m_hasStatistics, packet.m_statistics, kLongestStatistics)) {
    return "statistics cut short or longer than " + std::to_string(kLongestStatistics) + " bytes";
  }
  // Bytes left over mean that the two sides don't share one layout, even if the fields read so far
  // looked right.
  return reader.AtEnd() ? std::string() : "a packet with bytes after its end";
}

// Reads the head that each reply has (kind, code and the frame buffers let go), then what the kind
// calls for: the encoder's state after a successful open, statistics at the end, otherwise
// nothing.
std::string ParseReplyMessage(MessageReader& reader, int fdCount, EncoderReply& reply) {
  reply = EncoderReply();
  if (fdCount != 0) {
    return "a descriptor with a reply";
  }
  std::uint32_t releasedCount = 0;
  if (!reader.Get(reply.m_kind) || !reader.Get(reply.m_code) || !reader.Get(releasedCount)) {
    return "a reply cut short";
  }
  // The comparison takes kOpened as the lowest kind and kDone as the highest, so a new kind has to
  // be declared between them to be accepted.
  if (reply.m_kind < EncoderReplyKind::kOpened || reply.m_kind > EncoderReplyKind::kDone) {
    return "a reply of unknown kind " + std::to_string(static_cast<std::int32_t>(reply.m_kind));
  }
  // An opened reply carries 0 for success or a negative FFmpeg error, an error reply must be
  // negative, and the other kinds must carry 0. So kOpened with AVERROR(ENOMEM) passes, while
  // kError with 0 is refused.
  const bool codeFits = reply.m_kind == EncoderReplyKind::kOpened  ? reply.m_code <= 0
                        : reply.m_kind == EncoderReplyKind::kError ? reply.m_code < 0
                                                                   : reply.m_code == 0;
  if (!codeFits) {
    return "a reply whose error code " + std::to_string(reply.m_code) + " does not fit its kind";
  }
  if (releasedCount > kMostFrameBuffers) {
    return std::to_string(releasedCount) + " frame buffers let go, more than " +
           std::to_string(kMostFrameBuffers);
  }
  for (std::uint32_t index = 0; index < releasedCount; ++index) {
    std::uint32_t buffer = 0;
    if (!reader.Get(buffer)) {
      return "a reply cut short";
    }
    // Buffers are named by index, so with kMostFrameBuffers slots the highest valid one is
    // kMostFrameBuffers - 1.
    if (buffer >= kMostFrameBuffers) {
      return "frame buffer " + std::to_string(buffer) + " is not below " +
             std::to_string(kMostFrameBuffers);
    }
    reply.m_released.push_back(buffer);
  }
  // A failed open has no state to send. EncodeEncoderReply tests the same condition, and the two
  // must stay alike or the rest of the message is read out of step.
  if (reply.m_kind == EncoderReplyKind::kOpened && reply.m_code == 0) {
    auto get = [&reader](auto& value) { reader.Get(value); };
    VisitOpenedFields(reply.m_opened, get);
    if (!reader.GetBytes(reply.m_opened.m_extradata, kLongestExtradata)) {
      return "an opened encoder cut short, or extradata longer than " +
             std::to_string(kLongestExtradata) + " bytes";
    }
    // Its text is passed on as it is, so the caller learns which group of fields was wrong.
    std::string problem = CheckOpened(reply.m_opened);
    if (!problem.empty()) {
      return problem;
    }
  }
  // Only the end reply has this part; in a reply of another kind the same bytes would count as
  // left over.
  if (reply.m_kind == EncoderReplyKind::kEnd &&
      !GetOptional(reader, reply.m_hasStatistics, reply.m_statistics, kLongestStatistics)) {
    return "statistics cut short or longer than " + std::to_string(kLongestStatistics) + " bytes";
  }
  return reader.AtEnd() ? std::string() : "a reply with bytes after its end";
}

}  // namespace

// Takes the settings from a context prepared on this side. The codec goes by name, since a pointer
// to it means nothing in another process. The statistics file, the fault fields and the verbose
// flag have no source in the context and keep their defaults until the caller sets them.
EncoderOpenRequest DescribeEncoder(const AVCodecContext& context) {
  EncoderOpenRequest request;
  request.m_codec = context.codec != nullptr ? context.codec->name : "";
  request.m_width = context.width;
  request.m_height = context.height;
  request.m_format = context.pix_fmt;
  request.m_framerate = context.framerate;
  request.m_timeBase = context.time_base;
  request.m_bitRate = context.bit_rate;
  request.m_gopSize = context.gop_size;
  request.m_maxBFrames = context.max_b_frames;
  request.m_threads = context.thread_count;
  request.m_flags = context.flags;
  request.m_sampleAspectRatio = context.sample_aspect_ratio;
  request.m_colorRange = context.color_range;
  request.m_colorPrimaries = context.color_primaries;
  request.m_colorTrc = context.color_trc;
  request.m_colorSpace = context.colorspace;
  request.m_chromaLocation = context.chroma_sample_location;
  request.m_fieldOrder = context.field_order;
  // FFmpeg holds the first pass's statistics as a C string, which is copied up to its terminating
  // zero.
  if (context.stats_in != nullptr) {
    request.m_statsIn = context.stats_in;
  }
  return request;
}

// The reverse of DescribeEncoder for the plain fields, to be called before avcodec_open2, which
// reads them. The codec's name, the statistics and the fault fields aren't applied here and stay
// with the caller.
void ApplyEncoder(const EncoderOpenRequest& request, AVCodecContext& context) {
  context.width = request.m_width;
  context.height = request.m_height;
  context.pix_fmt = static_cast<AVPixelFormat>(request.m_format);
  context.framerate = request.m_framerate;
  context.time_base = request.m_timeBase;
  context.bit_rate = request.m_bitRate;
  context.gop_size = request.m_gopSize;
  context.max_b_frames = request.m_maxBFrames;
  context.thread_count = request.m_threads;
  context.flags = request.m_flags;
  context.sample_aspect_ratio = request.m_sampleAspectRatio;
  context.color_range = static_cast<AVColorRange>(request.m_colorRange);
  context.color_primaries = static_cast<AVColorPrimaries>(request.m_colorPrimaries);
  context.color_trc = static_cast<AVColorTransferCharacteristic>(request.m_colorTrc);
  context.colorspace = static_cast<AVColorSpace>(request.m_colorSpace);
  context.chroma_sample_location = static_cast<AVChromaLocation>(request.m_chromaLocation);
  context.field_order = static_cast<AVFieldOrder>(request.m_fieldOrder);
}

std::string EncodeEncoderOpen(const EncoderOpenRequest& request) {
  MessageWriter writer;
  auto put = [&writer](const auto& value) { writer.Put(value); };
  writer.PutString(request.m_codec);
  // The visitor takes a mutable reference so that it can serve reading too. The cast is sound
  // because `put` only reads the fields.
  VisitOpenFields(const_cast<EncoderOpenRequest&>(request), put);
  writer.PutString(request.m_statsFile);
  writer.PutString(request.m_statsIn);
  return writer.Body();
}

bool ParseEncoderOpen(const std::string& body, EncoderOpenRequest& request) {
  MessageReader reader(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  auto get = [&reader](auto& value) { reader.Get(value); };
  // The results of the reads are not looked at one by one; AtEnd() alone gives the verdict. The
  // strings must be read where EncodeEncoderOpen puts them: the name first, the two statistics
  // strings last.
  reader.GetBytes(request.m_codec, 256);
  VisitOpenFields(request, get);
  reader.GetBytes(request.m_statsFile, 4096);
  reader.GetBytes(request.m_statsIn, kLongestHostMessage);
  return reader.AtEnd();
}

// Describes a frame without its picture: the buffer, its size, the plane offsets and the line
// sizes are not set here, and the caller adds them once it knows where the planes lie.
EncoderFrame DescribeFrame(const AVFrame& frame) {
  EncoderFrame described;
  described.m_width = frame.width;
  described.m_height = frame.height;
  described.m_format = frame.format;
  described.m_pts = frame.pts;
  described.m_duration = frame.pkt_duration;
  described.m_pictType = frame.pict_type;
  described.m_keyFrame = frame.key_frame;
  described.m_interlaced = frame.interlaced_frame;
  described.m_topFieldFirst = frame.top_field_first;
  described.m_repeatPict = frame.repeat_pict;
  described.m_sampleAspectRatio = frame.sample_aspect_ratio;
  described.m_colorRange = frame.color_range;
  described.m_colorPrimaries = frame.color_primaries;
  described.m_colorTrc = frame.color_trc;
  described.m_colorSpace = frame.colorspace;
  described.m_chromaLocation = frame.chroma_location;
  for (int entry = 0; entry < frame.nb_side_data; ++entry) {
    const AVFrameSideData& side = *frame.side_data[entry];
    // The bytes are copied, so the description stays valid after the frame is released.
    described.m_sideData.emplace_back(
        side.type, std::string(reinterpret_cast<const char*>(side.data), side.size));
  }
  return described;
}

// Sets the frame's properties and side data but no data pointers or line sizes, which the caller
// has to provide. Side data is added to what the frame already has, so it should come in without
// any. After AVERROR(ENOMEM) the frame keeps the entries added so far.
int ApplyFrame(const EncoderFrame& described, AVFrame& frame) {
  frame.width = described.m_width;
  frame.height = described.m_height;
  frame.format = described.m_format;
  frame.pts = described.m_pts;
  frame.pkt_duration = described.m_duration;
  frame.pict_type = static_cast<AVPictureType>(described.m_pictType);
  frame.key_frame = described.m_keyFrame;
  frame.interlaced_frame = described.m_interlaced;
  frame.top_field_first = described.m_topFieldFirst;
  frame.repeat_pict = described.m_repeatPict;
  frame.sample_aspect_ratio = described.m_sampleAspectRatio;
  frame.color_range = static_cast<AVColorRange>(described.m_colorRange);
  frame.color_primaries = static_cast<AVColorPrimaries>(described.m_colorPrimaries);
  frame.color_trc = static_cast<AVColorTransferCharacteristic>(described.m_colorTrc);
  frame.colorspace = static_cast<AVColorSpace>(described.m_colorSpace);
  frame.chroma_location = static_cast<AVChromaLocation>(described.m_chromaLocation);
  for (const auto& [type, bytes] : described.m_sideData) {
    AVFrameSideData* side =
        av_frame_new_side_data(&frame, static_cast<AVFrameSideDataType>(type), bytes.size());
    if (side == nullptr) {
      return AVERROR(ENOMEM);
    }
    std::memcpy(side->data, bytes.data(), bytes.size());
  }
  return 0;
}

std::string EncodeEncoderFrame(const EncoderFrame& frame) {
  MessageWriter writer;
  auto put = [&writer](const auto& value) { writer.Put(value); };
  VisitFrameFields(const_cast<EncoderFrame&>(frame), put);
  // The count goes ahead of the entries, as ParseEncoderFrame must know how many to read.
  writer.Put(static_cast<std::uint32_t>(frame.m_sideData.size()));
  for (const auto& [type, bytes] : frame.m_sideData) {
    writer.Put(type);
    writer.PutString(bytes);
  }
  return writer.Body();
}

// Appends side data without clearing the list first, so it needs a fresh EncoderFrame. False means
// that the frame must not be used, though its fields may have been written.
bool ParseEncoderFrame(const std::string& body, EncoderFrame& frame) {
  MessageReader reader(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  auto get = [&reader](auto& value) { reader.Get(value); };
  VisitFrameFields(frame, get);
  std::uint32_t sideCount = 0;
  if (!reader.Get(sideCount) || sideCount > kMostSideData) {
    return false;
  }
  for (std::uint32_t index = 0; index < sideCount; ++index) {
    std::int32_t type = 0;
    std::string bytes;
    // FFmpeg has a name for each frame side data type it knows, so a null name shows an unknown
    // one. Negative numbers are refused before the cast to the enum.
    if (!reader.Get(type) || !reader.GetBytes(bytes, kLongestSideData) || type < 0 ||
        av_frame_side_data_name(static_cast<AVFrameSideDataType>(type)) == nullptr) {
      return false;
    }
    frame.m_sideData.emplace_back(type, std::move(bytes));
  }
  return reader.AtEnd();
}

// Meant for a context after avcodec_open2, because opening can change what was asked for and
// produces the extradata.
OpenedEncoderState DescribeOpened(const AVCodecContext& context) {
  OpenedEncoderState state;
  state.m_timeBase = context.time_base;
  state.m_framerate = context.framerate;
  state.m_codecId = context.codec_id;
  state.m_codecTag = context.codec_tag;
  state.m_format = context.pix_fmt;
  state.m_bitRate = context.bit_rate;
  state.m_bitsPerCodedSample = context.bits_per_coded_sample;
  state.m_bitsPerRawSample = context.bits_per_raw_sample;
  state.m_profile = context.profile;
  state.m_level = context.level;
  state.m_width = context.width;
  state.m_height = context.height;
  state.m_sampleAspectRatio = context.sample_aspect_ratio;
  state.m_fieldOrder = context.field_order;
  state.m_colorRange = context.color_range;
  state.m_colorPrimaries = context.color_primaries;
  state.m_colorTrc = context.color_trc;
  state.m_colorSpace = context.colorspace;
  state.m_chromaLocation = context.chroma_sample_location;
  // For an encoder, has_b_frames is the reordering delay in frames that a muxer needs for its
  // timestamps.
  state.m_videoDelay = context.has_b_frames;
  if (context.extradata != nullptr && context.extradata_size > 0) {
    state.m_extradata.assign(reinterpret_cast<const char*>(context.extradata),
                             static_cast<std::size_t>(context.extradata_size));
  }
  return state;
}

// Gives a context the properties of an encoder that was opened elsewhere, so that code which reads
// them from a context finds them. Returns 0 or AVERROR(ENOMEM), and by then the plain fields are
// already set.
int ApplyOpened(const OpenedEncoderState& state, AVCodecContext& context) {
  context.codec_type = AVMEDIA_TYPE_VIDEO;
  context.codec_id = static_cast<AVCodecID>(state.m_codecId);
  context.codec_tag = state.m_codecTag;
  context.pix_fmt = static_cast<AVPixelFormat>(state.m_format);
  context.bit_rate = state.m_bitRate;
  context.bits_per_coded_sample = state.m_bitsPerCodedSample;
  context.bits_per_raw_sample = state.m_bitsPerRawSample;
  context.profile = state.m_profile;
  context.level = state.m_level;
  context.width = state.m_width;
  context.height = state.m_height;
  context.sample_aspect_ratio = state.m_sampleAspectRatio;
  context.field_order = static_cast<AVFieldOrder>(state.m_fieldOrder);
  context.color_range = static_cast<AVColorRange>(state.m_colorRange);
  context.color_primaries = static_cast<AVColorPrimaries>(state.m_colorPrimaries);
  context.color_trc = static_cast<AVColorTransferCharacteristic>(state.m_colorTrc);
  context.colorspace = static_cast<AVColorSpace>(state.m_colorSpace);
  context.chroma_sample_location = static_cast<AVChromaLocation>(state.m_chromaLocation);
  context.has_b_frames = state.m_videoDelay;
  context.time_base = state.m_timeBase;
  context.framerate = state.m_framerate;
  // Releases any earlier extradata. Pointer and size are cleared together, so that they agree even
  // if the allocation below fails.
  av_freep(&context.extradata);
  context.extradata_size = 0;
  if (!state.m_extradata.empty()) {
    // FFmpeg wants zeroed padding behind extradata because its bit readers may read past the end.
    // The memory comes from its own allocator, since avcodec_free_context frees it, and
    // extradata_size leaves the padding out.
    context.extradata = static_cast<std::uint8_t*>(
        av_mallocz(state.m_extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (context.extradata == nullptr) {
      return AVERROR(ENOMEM);
    }
    std::copy(state.m_extradata.begin(), state.m_extradata.end(), context.extradata);
    context.extradata_size = static_cast<int>(state.m_extradata.size());
  }
  return 0;
}

// Writes the head and then only the parts that belong to the kind, under the same conditions as
// ParseReplyMessage. Fields that don't belong to the kind are dropped without notice.
std::string EncodeEncoderReply(const EncoderReply& reply) {
  MessageWriter writer;
  writer.Put(reply.m_kind);
  writer.Put(reply.m_code);
  writer.Put(static_cast<std::uint32_t>(reply.m_released.size()));
  for (const std::uint32_t buffer : reply.m_released) {
    writer.Put(buffer);
  }
  if (reply.m_kind == EncoderReplyKind::kOpened && reply.m_code == 0) {
    auto put = [&writer](const auto& value) { writer.Put(value); };
    VisitOpenedFields(const_cast<OpenedEncoderState&>(reply.m_opened), put);
    writer.PutString(reply.m_opened.m_extradata);
  }
  if (reply.m_kind == EncoderReplyKind::kEnd) {
    PutOptional(writer, reply.m_hasStatistics, reply.m_statistics);
  }
  return writer.Body();
}

// Writes the layout that ParsePacketMessage reads. The statistics come last and take up a flag and
// a string even when there are none.
std::string EncodeEncodedPacket(const EncodedPacket& packet) {
  MessageWriter writer;
  auto put = [&writer](const auto& value) { writer.Put(value); };
  VisitPacketFields(const_cast<EncodedPacket&>(packet), put);
  writer.PutString(packet.m_data);
  writer.Put(static_cast<std::uint32_t>(packet.m_sideData.size()));
  for (const auto& [type, bytes] : packet.m_sideData) {
    writer.Put(type);
    writer.PutString(bytes);
  }
  PutOptional(writer, packet.m_hasStatistics, packet.m_statistics);
  return writer.Body();
}

// Builds a packet that owns a copy of the data. The statistics have no place in an AVPacket and
// remain in `described` for the caller.
int ApplyPacket(const EncodedPacket& described, AVPacket& packet) {
  // Has to come first: av_new_packet resets the packet's other fields, so times and flags set
  // earlier would be lost. It also allocates the padding that FFmpeg expects behind the data.
  if (av_new_packet(&packet, static_cast<int>(described.m_data.size())) < 0) {
    return AVERROR(ENOMEM);
  }
  std::memcpy(packet.data, described.m_data.data(), described.m_data.size());
  packet.pts = described.m_pts;
  packet.dts = described.m_dts;
  packet.duration = described.m_duration;
  packet.flags = described.m_flags;
  for (const auto& [type, bytes] : described.m_sideData) {
    std::uint8_t* side =
        av_packet_new_side_data(&packet, static_cast<AVPacketSideDataType>(type), bytes.size());
    if (side == nullptr) {
      // Gives back the data and the side data attached so far, so a failed call leaves a blank
      // packet and nothing for the caller to free.
      av_packet_unref(&packet);
      return AVERROR(ENOMEM);
    }
    std::copy(bytes.begin(), bytes.end(), side);
  }
  return 0;
}

// Picks the parser by message type and fills either `reply` or `packet`, leaving the other as it
// was. The size limit comes before any parsing and holds for each type.
std::string ParseEncoderMessage(std::uint32_t type, const std::uint8_t* body, std::size_t size,
                                int fdCount, EncoderReply& reply, EncodedPacket& packet) {
  if (size > kLongestEncoderMessage) {
    return "a message of " + std::to_string(size) + " bytes, more than " +
           std::to_string(kLongestEncoderMessage);
  }
  if (type == static_cast<std::uint32_t>(MessageType::kLog)) {
    WorkerReply line;
    // Log lines are read by the parser for worker messages, into a reply of its own from which
    // only the text is taken. The other fields of `reply` keep their values. The caller should use
    // the line before it parses a reply into the same object, since ParseReplyMessage starts by
    // clearing it.
    std::string problem = ParseWorkerMessage(type, body, size, fdCount, line);
    reply.m_log = std::move(line.m_log);
    return problem;
  }
  MessageReader reader(body, size);
  if (type == static_cast<std::uint32_t>(MessageType::kEncodedPacket)) {
    return ParsePacketMessage(reader, fdCount, packet);
  }
  if (type == static_cast<std::uint32_t>(MessageType::kEncoderReply)) {
    return ParseReplyMessage(reader, fdCount, reply);
  }
  return "a message of unknown type " + std::to_string(type);
}

}  // namespace MediaHost
}  // namespace Zeltra

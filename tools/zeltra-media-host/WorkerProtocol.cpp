/*
 * Turns requests, packets and replies into flat message bodies and back, and refuses worker
 * messages whose lengths, fields or planes do not hold together. The Visit functions list the
 * fields of a struct once, and the Encode and Parse functions run a writer or a reader over that
 * same list, so both ends agree on the order. A reply with a frame passes ParseWorkerMessage
 * first; CheckFrameBuffer relies on the ranges proven there, and PlanePointers on the offsets that
 * CheckFrameBuffer accepts. LayOutFrame is the sending side's counterpart, producing offsets and
 * line sizes of the kind those checks expect. Parsers may leave their outputs partly filled when
 * they fail, so a result counts only on success.
 */
#include "WorkerProtocol.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// The fields of a frame, in their order in a kReply, for writing and for
// reading alike.
template <typename Visit>
void VisitFrameFields(WorkerFrame& frame, Visit&& visit) {
  // The order here is the format itself: a field moved, added or changed in type alters both
  // directions at once, since each takes sizeof its member in the body. The side data has no fixed
  // size, so EncodeReply and ParseWorkerMessage handle it after these fields.
  visit(frame.m_buffer);
  visit(frame.m_bufferBytes);
  visit(frame.m_width);
  visit(frame.m_height);
  visit(frame.m_format);
  visit(frame.m_pts);
  visit(frame.m_pktDts);
  visit(frame.m_bestEffortTimestamp);
  visit(frame.m_duration);
  visit(frame.m_pos);
  visit(frame.m_reorderedOpaque);
  visit(frame.m_keyFrame);
  visit(frame.m_pictType);
  visit(frame.m_interlaced);
  visit(frame.m_topFieldFirst);
  visit(frame.m_repeatPict);
  visit(frame.m_flags);
  visit(frame.m_decodeErrorFlags);
  visit(frame.m_sampleAspectRatio.num);
  visit(frame.m_sampleAspectRatio.den);
  visit(frame.m_colorRange);
  visit(frame.m_colorPrimaries);
  visit(frame.m_colorTrc);
  visit(frame.m_colorSpace);
  visit(frame.m_chromaLocation);
  visit(frame.m_cropTop);
  visit(frame.m_cropBottom);
  visit(frame.m_cropLeft);
  visit(frame.m_cropRight);
  // Offset and line size alternate, 8 and 4 bytes for each plane, so the four planes take 48 bytes
  // with no padding between them.
  for (int plane = 0; plane < 4; ++plane) {
    visit(frame.m_offsets[plane]);
    visit(frame.m_linesizes[plane]);
  }
}

// The fixed start of a kReply, 44 bytes with these types: a reply without a frame must be exactly
// that long, so 43 bytes are "cut short" and 45 have "bytes after its end". The log line is not
// among them, because it travels in a kLog message of its own.
template <typename Visit>
void VisitReplyFields(WorkerReply& reply, Visit&& visit) {
  visit(reply.m_kind);
  visit(reply.m_code);
  visit(reply.m_refused);
  visit(reply.m_taken);
  visit(reply.m_state.m_framerate.num);
  visit(reply.m_state.m_framerate.den);
  visit(reply.m_state.m_ticksPerFrame);
  visit(reply.m_state.m_hasBFrames);
  visit(reply.m_state.m_threadCount);
}

bool InRange(std::int32_t value, std::int32_t lowest, std::int32_t highest) {
  return value >= lowest && value <= highest;
}

// What is wrong with the frame's own fields, or an empty string.
std::string CheckFrameFields(const WorkerFrame& frame) {
  // The number later picks one of the worker's buffers, so the range is 0 to 63.
  if (frame.m_buffer >= kMostFrameBuffers) {
    return "frame buffer " + std::to_string(frame.m_buffer) + " is not below " +
           std::to_string(kMostFrameBuffers);
  }
  if (frame.m_bufferBytes > kLargestFrameBuffer) {
    return "a frame buffer of " + std::to_string(frame.m_bufferBytes) + " bytes";
  }
  // The upper bound keeps width times height within 2^32, which CheckFrameBuffer multiplies in 64
  // bits without overflow.
  if (frame.m_width <= 0 || frame.m_height <= 0 || frame.m_width > 65536 ||
      frame.m_height > 65536) {
    return "a frame of " + std::to_string(frame.m_width) + "x" + std::to_string(frame.m_height);
  }
  // The format is a plain integer from the message; a negative one is turned away before the cast,
  // and one that libavutil does not know gives a null descriptor.
  const AVPixFmtDescriptor* descriptor =
      frame.m_format >= 0 ? av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.m_format))
                          : nullptr;
  // Hardware formats carry handles in place of pixels, and bitstream formats do not start each
  // pixel on a byte, so neither has the planes that the later checks measure.
  if (descriptor == nullptr || (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0 ||
      (descriptor->flags & AV_PIX_FMT_FLAG_BITSTREAM) != 0) {
    return "pixel format " + std::to_string(frame.m_format) + " is not one of frames in memory";
  }
  if (!InRange(frame.m_keyFrame, 0, 1) || !InRange(frame.m_interlaced, 0, 1) ||
      !InRange(frame.m_topFieldFirst, 0, 1) ||
      !InRange(frame.m_pictType, AV_PICTURE_TYPE_NONE, AV_PICTURE_TYPE_BI) ||
      !InRange(frame.m_repeatPict, 0, 1000)) {
    return "a frame's picture fields are out of their range";
  }
  if (frame.m_sampleAspectRatio.num < 0 || frame.m_sampleAspectRatio.den < 0) {
    return "a negative sample aspect ratio";
  }
  // The _NB constants are one past the last value that the libavutil in use knows, hence the minus
  // one.
  if (!InRange(frame.m_colorRange, 0, AVCOL_RANGE_NB - 1) ||
      !InRange(frame.m_colorPrimaries, 0, AVCOL_PRI_NB - 1) ||
      !InRange(frame.m_colorTrc, 0, AVCOL_TRC_NB - 1) ||
      !InRange(frame.m_colorSpace, 0, AVCOL_SPC_NB - 1) ||
      !InRange(frame.m_chromaLocation, 0, AVCHROMA_LOC_NB - 1)) {
    return "a frame's colour fields are out of their range";
  }
  // The crops are unsigned 64-bit values, so a sum that wraps comes out smaller than its first
  // term and is caught before it is compared with the size. At a height of 1080, crops of 0 and 8
  // leave 1072 lines and pass; 540 and 540 leave none and fail.
  if (frame.m_cropTop + frame.m_cropBottom < frame.m_cropTop ||
      frame.m_cropTop + frame.m_cropBottom >= static_cast<std::uint64_t>(frame.m_height) ||
      frame.m_cropLeft + frame.m_cropRight < frame.m_cropLeft ||
      frame.m_cropLeft + frame.m_cropRight >= static_cast<std::uint64_t>(frame.m_width)) {
    return "cropping that leaves no picture";
  }
  std::size_t sideBytes = 0;
  for (const auto& [type, bytes] : frame.m_sideData) {
    if (type < 0 || av_frame_side_data_name(static_cast<AVFrameSideDataType>(type)) == nullptr) {
      return "side data of unknown type " + std::to_string(type);
    }
    sideBytes += bytes.size();
  }
  // ParseWorkerMessage bounds each entry alone, and this bounds their sum: two entries of 100 KiB
  // pass there, but together exceed 192 KiB and fail here.
  if (sideBytes > kLongestSideData) {
    return std::to_string(sideBytes) + " bytes of side data, more than " +
           std::to_string(kLongestSideData);
  }
  return {};
}

}  // namespace

// The length goes first as 32 bits, so `size` must fit them; GetBytes reads the same pair back.
void MessageWriter::PutBytes(const void* data, std::size_t size) {
  Put(static_cast<std::uint32_t>(size));
  m_body.append(static_cast<const char*>(data), size);
}

bool MessageReader::GetBytes(std::string& bytes, std::size_t longest) {
  std::uint32_t size = 0;
  // m_at never passes m_size, so the subtraction cannot wrap, whereas m_at + size could on a
  // narrow size_t. Checking the length before the assign also keeps a false length from causing a
  // huge allocation. On failure `bytes` stays as it was and the reader fails from then on.
  if (!Get(size) || size > longest || m_size - m_at < size) {
    m_good = false;
    return false;
  }
  bytes.assign(reinterpret_cast<const char*>(m_data + m_at), size);
  m_at += size;
  return true;
}

namespace {

// Parameters not listed here do not cross to the worker, and ParseOpen leaves them as the caller
// set them. The extradata is a pointer, meaningless in another process, so its bytes follow as a
// block.
template <typename Visit>
void VisitParameterFields(AVCodecParameters& parameters, Visit&& visit) {
  visit(parameters.codec_type);
  visit(parameters.codec_id);
  visit(parameters.codec_tag);
  visit(parameters.format);
  visit(parameters.bit_rate);
  visit(parameters.bits_per_coded_sample);
  visit(parameters.bits_per_raw_sample);
  visit(parameters.profile);
  visit(parameters.level);
  visit(parameters.width);
  visit(parameters.height);
  visit(parameters.sample_aspect_ratio.num);
  visit(parameters.sample_aspect_ratio.den);
  visit(parameters.field_order);
  visit(parameters.color_range);
  visit(parameters.color_primaries);
  visit(parameters.color_trc);
  visit(parameters.color_space);
  visit(parameters.chroma_location);
  visit(parameters.video_delay);
}

// The codec's name is left out because it is a string: EncodeOpen writes it before these fields
// and ParseOpen reads it there.
template <typename Visit>
void VisitOpenFields(OpenRequest& request, Visit&& visit) {
  visit(request.m_timebase.num);
  visit(request.m_timebase.den);
  visit(request.m_averageRate.num);
  visit(request.m_averageRate.den);
  visit(request.m_startOffset);
  visit(request.m_threads);
  visit(request.m_maxPixels);
  visit(request.m_uncropped);
  visit(request.m_fault);
  visit(request.m_faultMs);
  visit(request.m_verbose);
}

// The tag and the parser's ticks are not part of an AVPacket, so they are passed beside it and
// lead the body.
template <typename Visit>
void VisitPacketFields(AVPacket& packet, std::int64_t& tag, std::int32_t& parserTicks,
                       Visit&& visit) {
  visit(tag);
  visit(parserTicks);
  visit(packet.pts);
  visit(packet.dts);
  visit(packet.duration);
  visit(packet.pos);
  visit(packet.flags);
  visit(packet.stream_index);
}

}  // namespace

std::string EncodeOpen(const OpenRequest& request, const AVCodecParameters& parameters) {
  MessageWriter writer;
  auto put = [&writer](const auto& value) { writer.Put(value); };
  writer.PutString(request.m_codec);
  // The visitors take a non-const reference so that one list can serve reading too; `put` only
  // copies from the fields, so casting the const away changes nothing.
  VisitOpenFields(const_cast<OpenRequest&>(request), put);
  VisitParameterFields(const_cast<AVCodecParameters&>(parameters), put);
  // With a null pointer the size counts as 0 whatever extradata_size says, so the block becomes a
  // bare length.
  writer.PutBytes(parameters.extradata, parameters.extradata == nullptr
                                            ? 0
                                            : static_cast<std::size_t>(parameters.extradata_size));
  return writer.Body();
}

bool ParseOpen(const std::string& body, OpenRequest& request, AVCodecParameters& parameters) {
  MessageReader reader(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  // The results of the single reads are dropped on purpose: a reader that has failed once keeps
  // failing, so the GetBytes and AtEnd below report a failure of any earlier field.
  auto get = [&reader](auto& value) { reader.Get(value); };
  reader.GetBytes(request.m_codec, 256);
  VisitOpenFields(request, get);
  VisitParameterFields(parameters, get);
  std::string extradata;
  if (!reader.GetBytes(extradata, kLongestHostMessage) || !reader.AtEnd()) {
    return false;
  }
  // The parameters own their extradata, so an earlier block is freed before it is replaced.
  // Pointer and size are both cleared first, so that a failed allocation leaves them agreeing on
  // nothing.
  av_freep(&parameters.extradata);
  parameters.extradata_size = 0;
  if (!extradata.empty()) {
    // libavcodec's bitstream readers may read past the end of the extradata, so it needs this
    // padding, zeroed by av_mallocz; the size set below leaves the padding out.
    parameters.extradata =
        static_cast<std::uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (parameters.extradata == nullptr) {
      return false;
    }
    std::copy(extradata.begin(), extradata.end(), parameters.extradata);
    parameters.extradata_size = static_cast<int>(extradata.size());
  }
  return true;
}

std::string EncodePacket(const AVPacket& packet, std::int64_t tag, std::int32_t parserTicks) {
  MessageWriter writer;
  auto put = [&writer](const auto& value) { writer.Put(value); };
  VisitPacketFields(const_cast<AVPacket&>(packet), tag, parserTicks, put);
  writer.PutBytes(packet.data, packet.data == nullptr ? 0 : static_cast<std::size_t>(packet.size));
  // The count comes before the entries, each a 32-bit type and a block, so that ParsePacket knows
  // how many to read before it expects the end of the body.
  writer.Put(static_cast<std::uint32_t>(packet.side_data_elems));
  for (int index = 0; index < packet.side_data_elems; ++index) {
    writer.Put(static_cast<std::int32_t>(packet.side_data[index].type));
    writer.PutBytes(packet.side_data[index].data, packet.side_data[index].size);
  }
  return writer.Body();
}

int ParsePacket(const std::string& body, AVPacket& packet, std::int64_t& tag,
                std::int32_t& parserTicks) {
  MessageReader reader(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  auto get = [&reader](auto& value) { reader.Get(value); };
  // av_new_packet sets the fields to their defaults: they are read after it.
  MessageReader fields = reader;
  // This pass moves `reader` past the fixed fields to the data, whose length av_new_packet needs.
  // The copy `fields` keeps the starting position for the second pass.
  VisitPacketFields(packet, tag, parserTicks, get);
  std::string data;
  std::uint32_t sideCount = 0;
  // The payload's length must leave room for the padding within an int, as av_new_packet takes an
  // int and adds the padding itself.
  if (!reader.GetBytes(data, kLongestHostMessage) || !reader.Get(sideCount) || sideCount > 64 ||
      data.size() > static_cast<std::size_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) {
    return AVERROR_INVALIDDATA;
  }
  // The call overwrites the packet without releasing what it held, so the caller must pass one
  // that owns nothing. From here on an error return leaves the buffer and the side data added so
  // far in the packet, for the caller to unreference.
  if (av_new_packet(&packet, static_cast<int>(data.size())) < 0) {
    return AVERROR(ENOMEM);
  }
  auto getAgain = [&fields](auto& value) { fields.Get(value); };
  VisitPacketFields(packet, tag, parserTicks, getAgain);
  if (!data.empty()) {
    std::memcpy(packet.data, data.data(), data.size());
  }
  for (std::uint32_t index = 0; index < sideCount; ++index) {
    std::int32_t type = 0;
    std::string bytes;
    // The type is checked before the cast, so that only values the libavcodec in use defines
    // become an AVPacketSideDataType.
    if (!reader.Get(type) || !reader.GetBytes(bytes, kLongestHostMessage) || type < 0 ||
        type >= AV_PKT_DATA_NB) {
      return AVERROR_INVALIDDATA;
    }
    // The packet allocates and owns the block; only the bytes are copied in.
    std::uint8_t* side =
        av_packet_new_side_data(&packet, static_cast<AVPacketSideDataType>(type), bytes.size());
    if (side == nullptr) {
      return AVERROR(ENOMEM);
    }
    std::copy(bytes.begin(), bytes.end(), side);
  }
  // Bytes left over mean that the two ends disagree on the format, so the packet is refused even
  // though each of its parts was read.
  return reader.AtEnd() ? 0 : AVERROR_INVALIDDATA;
}

std::string EncodeFlush(std::int32_t parserTicks) {
  MessageWriter writer;
  writer.Put(parserTicks);
  return writer.Body();
}

bool ParseFlush(const std::string& body, std::int32_t& parserTicks) {
  MessageReader reader(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  // The body is exactly one 32-bit number: a shorter one fails in Get, a longer one in AtEnd.
  return reader.Get(parserTicks) && reader.AtEnd();
}

std::string EncodeInject(WorkerFault fault, std::int32_t ms, std::int32_t late) {
  MessageWriter writer;
  writer.Put(fault);
  writer.Put(ms);
  writer.Put(late);
  return writer.Body();
}

bool ParseInject(const std::string& body, WorkerFault& fault, std::int32_t& ms,
                 std::int32_t& late) {
  MessageReader reader(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  // The reads run left to right and stop at the first failure, so `ms` and `late` are compared
  // with 0 only once they have been read.
  return reader.Get(fault) && reader.Get(ms) && reader.Get(late) && reader.AtEnd() && ms >= 0 &&
         late >= 0;
}

std::string EncodeReply(const WorkerReply& reply) {
  MessageWriter writer;
  auto put = [&writer](const auto& value) { writer.Put(value); };
  VisitReplyFields(const_cast<WorkerReply&>(reply), put);
  // The frame's fields are written for kFrame alone, and ParseWorkerMessage decides by the same
  // kind whether to read them; the two conditions must stay alike.
  if (reply.m_kind == ReplyKind::kFrame) {
    VisitFrameFields(const_cast<WorkerFrame&>(reply.m_frame), put);
    writer.Put(static_cast<std::uint32_t>(reply.m_frame.m_sideData.size()));
    for (const auto& [type, bytes] : reply.m_frame.m_sideData) {
      writer.Put(type);
      writer.PutString(bytes);
    }
  }
  return writer.Body();
}

// Checks run from the outside in: the length, the type, the fixed fields, then the frame, so that
// each step relies only on what was already accepted. The descriptors are only counted here, not
// used or closed. After a problem is returned, `reply` may hold part of the message.
std::string ParseWorkerMessage(std::uint32_t type, const std::uint8_t* body, std::size_t size,
                               int fdCount, WorkerReply& reply) {
  if (size > kLongestWorkerMessage) {
    return "a message of " + std::to_string(size) + " bytes, more than " +
           std::to_string(kLongestWorkerMessage);
  }
  MessageReader reader(body, size);
  // A log line fills m_log alone and returns before the reset below, so the other fields of a
  // `reply` used again still hold the message before it.
  if (type == static_cast<std::uint32_t>(MessageType::kLog)) {
    if (fdCount != 0) {
      return "a log line with a descriptor";
    }
    if (!reader.GetBytes(reply.m_log, kLongestLogLine) || !reader.AtEnd()) {
      return "a log line that is not one string of at most " + std::to_string(kLongestLogLine) +
             " bytes";
    }
    return {};
  }
  if (type != static_cast<std::uint32_t>(MessageType::kReply)) {
    return "a message of unknown type " + std::to_string(type);
  }
  // A reused `reply` must start empty, because the side data is appended further down and an
  // earlier frame's entries would otherwise remain.
  reply = WorkerReply();
  auto get = [&reader](auto& value) { reader.Get(value); };
  VisitReplyFields(reply, get);
  if (!reader.Good()) {
    return "a reply cut short";
  }
  // The kind is checked first because it decides which error codes fit and whether a frame
  // follows. Its values run without a gap from kOpened to kDone, so two comparisons cover them.
  if (reply.m_kind < ReplyKind::kOpened || reply.m_kind > ReplyKind::kDone) {
    return "a reply of unknown kind " + std::to_string(static_cast<std::int32_t>(reply.m_kind));
  }
  // An open may succeed or fail, so it takes 0 or a negative code; kError needs a negative one and
  // the other kinds exactly 0. A code of -22 therefore passes with kOpened or kError and is
  // refused with kFrame.
  const bool codeFits = reply.m_kind == ReplyKind::kOpened  ? reply.m_code <= 0
                        : reply.m_kind == ReplyKind::kError ? reply.m_code < 0
                                                            : reply.m_code == 0;
  if (!codeFits) {
    return "a reply whose error code " + std::to_string(reply.m_code) + " does not fit its kind";
  }
  if (reply.m_refused < 0) {
    return "a negative count of refused packets";
  }
  if (reply.m_taken < 0) {
    return "a negative packet taken";
  }
  // The default rate of 0/1, which stands for an unknown one, passes; a denominator of 0 does not,
  // so the rate can be divided out later.
  if (reply.m_state.m_framerate.num < 0 || reply.m_state.m_framerate.den <= 0 ||
      !InRange(reply.m_state.m_ticksPerFrame, 0, 1000) ||
      !InRange(reply.m_state.m_hasBFrames, 0, 64) ||
      !InRange(reply.m_state.m_threadCount, 0, 1024)) {
    return "the decoder's timing fields are out of their range";
  }
  if (reply.m_kind != ReplyKind::kFrame) {
    if (fdCount != 0) {
      return "a descriptor with a reply that has no frame";
    }
    return reader.AtEnd() ? std::string() : "a reply with bytes after its end";
  }
  VisitFrameFields(reply.m_frame, get);
  std::uint32_t sideCount = 0;
  // A failed read and a count that is too high share this branch, and Good() tells them apart: a
  // body that ends early is "cut short", while a count of 33 is named in the message. A failure in
  // the frame's fields above also surfaces here.
  if (!reader.Get(sideCount) || sideCount > kMostSideData) {
    return reader.Good() ? std::to_string(sideCount) + " side data entries, more than " +
                               std::to_string(kMostSideData)
                         : "a frame cut short";
  }
  for (std::uint32_t index = 0; index < sideCount; ++index) {
    std::int32_t sideType = 0;
    std::string bytes;
    if (!reader.Get(sideType) || !reader.GetBytes(bytes, kLongestSideData)) {
      return "side data cut short or longer than " + std::to_string(kLongestSideData) + " bytes";
    }
    reply.m_frame.m_sideData.emplace_back(sideType, std::move(bytes));
  }
  if (!reader.AtEnd()) {
    return "a frame with bytes after its end";
  }
  // A descriptor and a buffer size come together or not at all: the first frame in a buffer has
  // one descriptor and a size above 0, a later frame in that buffer has neither.
  if (fdCount > 1 || (fdCount == 1) != (reply.m_frame.m_bufferBytes != 0)) {
    return "a frame whose buffer size and descriptors (" + std::to_string(fdCount) +
           ") do not agree";
  }
  return CheckFrameFields(reply.m_frame);
}

// Example: yuv420p at 100x50 has lines of 100, 50 and 50 bytes, padded to 128, 64 and 64. The
// planes then take 6400, 1600 and 1600 bytes at offsets 0, 6400 and 8000, and 9600 is returned.
// When it returns 0 the two arrays are left untouched.
std::uint64_t LayOutFrame(int format, int width, int height, std::array<std::uint64_t, 4>& offsets,
                          std::array<std::int32_t, 4>& linesizes) {
  std::array<int, 4> lines{};
  if (av_image_fill_linesizes(lines.data(), static_cast<AVPixelFormat>(format), width) < 0) {
    return 0;
  }
  std::array<std::ptrdiff_t, 4> aligned{};
  for (int plane = 0; plane < 4; ++plane) {
    // Adding 63 and clearing the low six bits rounds up to a multiple of 64; this works only while
    // kPlaneAlignment is a power of two.
    aligned[plane] = static_cast<std::ptrdiff_t>(
        (static_cast<std::uint64_t>(lines[plane]) + kPlaneAlignment - 1) & ~(kPlaneAlignment - 1));
    // Rounding can push a line just past what m_linesizes holds: 2147483647 becomes 2147483648,
    // which no longer fits 32 signed bits.
    if (aligned[plane] > std::numeric_limits<std::int32_t>::max()) {
      return 0;
    }
  }
  std::array<std::size_t, 4> sizes{};
  if (av_image_fill_plane_sizes(sizes.data(), static_cast<AVPixelFormat>(format), height,
                                aligned.data()) < 0) {
    return 0;
  }
  std::uint64_t total = 0;
  for (int plane = 0; plane < 4; ++plane) {
    // A plane that the format lacks gets 0 for both values, which is what CheckFrameBuffer demands
    // of it. A palette has a size but no line length, so it keeps an offset with a line size of 0.
    offsets[plane] = sizes[plane] == 0 ? 0 : total;
    linesizes[plane] = sizes[plane] == 0 ? 0 : static_cast<std::int32_t>(aligned[plane]);
    total += (sizes[plane] + kPlaneAlignment - 1) & ~(kPlaneAlignment - 1);
  }
  return total;
}

namespace {

// The sizes of a frame's planes by its own lines; false when they have none.
bool PlaneSizes(const WorkerFrame& frame, std::array<std::size_t, 4>& sizes) {
  std::array<std::ptrdiff_t, 4> lines{};
  for (std::size_t plane = 0; plane < 4; ++plane) {
    // libavutil takes the line sizes as ptrdiff_t, so the 32-bit values from the message are
    // widened first.
    lines[plane] = frame.m_linesizes[plane];
  }
  return av_image_fill_plane_sizes(sizes.data(), static_cast<AVPixelFormat>(frame.m_format),
                                   frame.m_height, lines.data()) >= 0;
}

}  // namespace

void PlanePointers(const WorkerFrame& frame, std::uint8_t* base,
                   std::array<std::uint8_t*, 4>& planes) {
  std::array<std::size_t, 4> sizes{};
  const bool laidOut = PlaneSizes(frame, sizes);
  for (int plane = 0; plane < 4; ++plane) {
    // Offsets are added without a check against the buffer's size, so the frame must have passed
    // CheckFrameBuffer for the mapping at `base`. If the sizes cannot be worked out, the four
    // pointers are null.
    planes[plane] = laidOut && sizes[plane] > 0 ? base + frame.m_offsets[plane] : nullptr;
  }
}

std::string CheckFrameBuffer(const WorkerFrame& frame, std::uint64_t bufferBytes,
                             std::int64_t maxPixels) {
  // Widening the width first makes the product 64-bit; 65536 by 65536 would overflow an int.
  if (static_cast<std::int64_t>(frame.m_width) * frame.m_height > maxPixels) {
    return "a frame of " + std::to_string(frame.m_width) + "x" + std::to_string(frame.m_height) +
           ", more pixels than " + std::to_string(maxPixels);
  }
  const auto format = static_cast<AVPixelFormat>(frame.m_format);
  std::array<std::size_t, 4> sizes{};
  if (!PlaneSizes(frame, sizes)) {
    return "planes that do not fit the pixel format";
  }
  // Each plane is held to the buffer on its own; whether planes overlap one another is not
  // examined.
  for (int plane = 0; plane < 4; ++plane) {
    const std::uint64_t offset = frame.m_offsets[plane];
    if (sizes[plane] == 0) {
      if (offset != 0 || frame.m_linesizes[plane] != 0) {
        return "plane " + std::to_string(plane) + " is not one of the pixel format";
      }
      continue;
    }
    const int least = av_image_get_linesize(format, frame.m_width, plane);
    // A palette has no lines, so libavutil gives 0 as its least line size. Without this exception
    // paletted frames would be refused; the palette's offset and size are still checked.
    const bool palette = plane == 1 && (av_pix_fmt_desc_get(format)->flags & AV_PIX_FMT_FLAG_PAL);
    // The offset is compared with the buffer before it is subtracted, so the unsigned difference
    // cannot wrap and no sum can overflow. In a buffer of 9600 bytes, 1600 bytes at 8000 just fit,
    // while the same plane at 8064 does not.
    if ((!palette && (least <= 0 || frame.m_linesizes[plane] < least)) ||
        offset % kPlaneAlignment != 0 || offset > bufferBytes ||
        sizes[plane] > bufferBytes - offset) {
      return "plane " + std::to_string(plane) + " (" + std::to_string(sizes[plane]) + " bytes at " +
             std::to_string(offset) + ", lines of " + std::to_string(frame.m_linesizes[plane]) +
             ") does not fit its buffer of " + std::to_string(bufferBytes) + " bytes";
    }
  }
  return {};
}

}  // namespace MediaHost
}  // namespace Zeltra

// The host's side of the encoder workers' messages takes what a worker
// sends as hostile input: a packet, a reply or an opened encoder out of its
// range, cut short or too long, is refused with what is wrong; what passes
// comes through whole, onto the packet and the context the muxer reads.
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "EncoderProtocol.h"
#include "FfmpegHandles.h"

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr auto kPacket = static_cast<std::uint32_t>(MessageType::kEncodedPacket);
constexpr auto kReply = static_cast<std::uint32_t>(MessageType::kEncoderReply);

std::string Parse(std::uint32_t type, const std::string& body, int fds, EncoderReply& reply,
                  EncodedPacket& packet) {
  return ParseEncoderMessage(type, reinterpret_cast<const std::uint8_t*>(body.data()), body.size(),
                             fds, reply, packet);
}

EncodedPacket GoodPacket() {
  EncodedPacket packet;
  packet.m_pts = 3;
  packet.m_dts = 1;
  packet.m_duration = 1;
  packet.m_flags = AV_PKT_FLAG_KEY;
  packet.m_data = std::string("\0\0\1\xb6 picture", 12);
  packet.m_sideData.emplace_back(AV_PKT_DATA_QUALITY_STATS, "quality!");
  packet.m_hasStatistics = true;
  packet.m_statistics = "in:0 out:0 type:1 q:2;\n";
  return packet;
}

// The reply to the open of a 176x144 MPEG-4 encoder with extradata.
EncoderReply GoodOpened() {
  EncoderReply reply;
  reply.m_kind = EncoderReplyKind::kOpened;
  OpenedEncoderState& state = reply.m_opened;
  state.m_timeBase = {1, 25};
  state.m_framerate = {25, 1};
  state.m_codecId = AV_CODEC_ID_MPEG4;
  state.m_format = AV_PIX_FMT_YUV420P;
  state.m_width = 176;
  state.m_height = 144;
  state.m_bitRate = 400000;
  state.m_videoDelay = 2;
  state.m_extradata = std::string("\0\0\1\xb0\1", 5);
  return reply;
}

TEST(EncoderProtocolTest, APacketAndTheOpenedEncoderComeThroughWhole) {
  EncoderReply reply;
  EncodedPacket got;
  const EncodedPacket sent = GoodPacket();
  ASSERT_EQ(Parse(kPacket, EncodeEncodedPacket(sent), 0, reply, got), "");
  const PacketPtr packet = AllocatePacket();
  ASSERT_EQ(ApplyPacket(got, *packet), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet->data), packet->size), sent.m_data);
  EXPECT_EQ(packet->pts, 3);
  EXPECT_EQ(packet->dts, 1);
  EXPECT_EQ(packet->duration, 1);
  EXPECT_EQ(packet->flags, AV_PKT_FLAG_KEY);
  std::size_t sideSize = 0;
  const std::uint8_t* side =
      av_packet_get_side_data(packet.get(), AV_PKT_DATA_QUALITY_STATS, &sideSize);
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(side), sideSize), "quality!");
  EXPECT_TRUE(got.m_hasStatistics);
  EXPECT_EQ(got.m_statistics, sent.m_statistics);

  EncoderReply opened;
  ASSERT_EQ(Parse(kReply, EncodeEncoderReply(GoodOpened()), 0, opened, got), "");
  const CodecContextPtr context(avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_MPEG4)));
  ASSERT_EQ(ApplyOpened(opened.m_opened, *context), 0);
  AVCodecParameters* parameters = avcodec_parameters_alloc();
  ASSERT_GE(avcodec_parameters_from_context(parameters, context.get()), 0);
  EXPECT_EQ(parameters->codec_id, AV_CODEC_ID_MPEG4);
  EXPECT_EQ(parameters->width, 176);
  EXPECT_EQ(parameters->video_delay, 2);
  EXPECT_EQ(parameters->bit_rate, 400000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(parameters->extradata),
                        static_cast<std::size_t>(parameters->extradata_size)),
            GoodOpened().m_opened.m_extradata);
  avcodec_parameters_free(&parameters);
  EXPECT_EQ(av_cmp_q(context->time_base, AVRational{1, 25}), 0);
  EXPECT_EQ(av_cmp_q(context->framerate, AVRational{25, 1}), 0);

  // Statistics at the end, and the buffers the encoder let go.
  EncoderReply end;
  end.m_kind = EncoderReplyKind::kEnd;
  end.m_released = {3, 0};
  end.m_hasStatistics = true;
  end.m_statistics = "#  all of pass 1";
  EncoderReply ended;
  ASSERT_EQ(Parse(kReply, EncodeEncoderReply(end), 0, ended, got), "");
  EXPECT_EQ(ended.m_released, end.m_released);
  EXPECT_EQ(ended.m_statistics, end.m_statistics);
}

TEST(EncoderProtocolTest, AMalformedMessageIsRefusedWithWhatIsWrong) {
  struct Case {
    const char* m_name;
    std::uint32_t m_type;
    std::function<void(EncodedPacket&, EncoderReply&)> m_change;
    int m_fds;
    const char* m_problem;
  };
  using P = EncodedPacket;
  using R = EncoderReply;
  const Case kTestCases[] = {
      {"a packet with a descriptor", kPacket, [](P&, R&) {}, 1, "a packet with a descriptor"},
      {"unknown packet flags", kPacket, [](P& p, R&) { p.m_flags = 0x100; }, 0, "flags 256"},
      {"a negative duration", kPacket, [](P& p, R&) { p.m_duration = -1; }, 0, "duration -1"},
      {"unknown packet side data", kPacket, [](P& p, R&) { p.m_sideData.emplace_back(9999, "x"); },
       0, "unknown type 9999"},
      {"too much side data", kPacket,
       [](P& p, R&) {
         p.m_sideData.assign(33, {AV_PKT_DATA_QUALITY_STATS, "x"});
       },
       0, "33 side data entries"},
      {"statistics beyond their limit", kPacket,
       [](P& p, R&) { p.m_statistics.assign(kLongestStatistics + 1, 'x'); }, 0,
       "statistics cut short or longer"},
      {"a reply of an unknown kind", kReply,
       [](P&, R& r) { r.m_kind = static_cast<EncoderReplyKind>(42); }, 0, "unknown kind 42"},
      {"an error without a code", kReply, [](P&, R& r) { r.m_kind = EncoderReplyKind::kError; }, 0,
       "does not fit its kind"},
      {"a reply with a descriptor", kReply, [](P&, R&) {}, 1, "a descriptor with a reply"},
      {"a buffer past the pool", kReply, [](P&, R& r) { r.m_released = {kMostFrameBuffers}; }, 0,
       "is not below"},
      {"more buffers let go than the pool has", kReply,
       [](P&, R& r) { r.m_released.assign(kMostFrameBuffers + 1, 0); }, 0,
       "65 frame buffers let go, more than 64"},
      {"no time base", kReply,
       [](P&, R& r) {
         r.m_opened.m_timeBase = {0, 1};
       },
       0, "without a time base"},
      {"an unknown codec", kReply, [](P&, R& r) { r.m_opened.m_codecId = 999999; }, 0,
       "unknown codec 999999"},
      {"a zero height", kReply, [](P&, R& r) { r.m_opened.m_height = 0; }, 0, "176x0"},
      {"an unknown pixel format", kReply, [](P&, R& r) { r.m_opened.m_format = 100000; }, 0,
       "pixel format 100000"},
      {"an unknown colour space", kReply, [](P&, R& r) { r.m_opened.m_colorSpace = 1000; }, 0,
       "out of their range"},
      {"a delay of 65 frames", kReply, [](P&, R& r) { r.m_opened.m_videoDelay = 65; }, 0,
       "out of their range"},
      {"extradata beyond its limit", kReply,
       [](P&, R& r) { r.m_opened.m_extradata.assign(kLongestExtradata + 1, 'x'); }, 0,
       "extradata longer than 1048576 bytes"},
  };
  for (const Case& test : kTestCases) {
    SCOPED_TRACE(test.m_name);
    EncodedPacket packet = GoodPacket();
    EncoderReply reply = GoodOpened();
    test.m_change(packet, reply);
    const std::string body =
        test.m_type == kPacket ? EncodeEncodedPacket(packet) : EncodeEncoderReply(reply);
    EncoderReply gotReply;
    EncodedPacket gotPacket;
    const std::string problem = Parse(test.m_type, body, test.m_fds, gotReply, gotPacket);
    EXPECT_NE(problem.find(test.m_problem), std::string::npos) << problem;
  }
}

TEST(EncoderProtocolTest, AMessageCutShortOrTooLongOrOfAnotherTypeIsRefused) {
  EncoderReply reply;
  EncodedPacket packet;
  for (const auto& [type, whole] : {std::make_pair(kPacket, EncodeEncodedPacket(GoodPacket())),
                                    std::make_pair(kReply, EncodeEncoderReply(GoodOpened()))}) {
    for (std::size_t size = 0; size < whole.size(); ++size) {
      EXPECT_NE(Parse(type, whole.substr(0, size), 0, reply, packet), "") << size << " bytes";
    }
    EXPECT_NE(Parse(type, whole + "x", 0, reply, packet).find("bytes after its end"),
              std::string::npos);
  }
  EXPECT_NE(Parse(kPacket, std::string(kLongestEncoderMessage + 1, '\0'), 0, reply, packet)
                .find("more than " + std::to_string(kLongestEncoderMessage)),
            std::string::npos);
  // A decoder's reply is not an encoder's.
  EXPECT_NE(Parse(static_cast<std::uint32_t>(MessageType::kReply), "", 0, reply, packet)
                .find("unknown type 17"),
            std::string::npos);
  MessageWriter line;
  line.PutString("[mpeg4] too many threads\n");
  ASSERT_EQ(Parse(static_cast<std::uint32_t>(MessageType::kLog), line.Body(), 0, reply, packet),
            "");
  EXPECT_EQ(reply.m_log, "[mpeg4] too many threads\n");
}

TEST(EncoderProtocolTest, TheOpenAndAFrameReachTheWorkerAsTheHostSetThem) {
  const CodecContextPtr context(avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_MPEG4)));
  context->width = 176;
  context->height = 144;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->framerate = {25, 1};
  context->time_base = {1, 25};
  context->bit_rate = 123000;
  context->max_b_frames = 2;
  context->flags = AV_CODEC_FLAG_PASS2 | AV_CODEC_FLAG_GLOBAL_HEADER;
  context->colorspace = AVCOL_SPC_BT709;
  context->field_order = AV_FIELD_TT;
  context->stats_in = av_strdup("pass 1's text");
  EncoderOpenRequest request = DescribeEncoder(*context);
  request.m_statsFile = "x264.stats";
  request.m_fault = WorkerFault::kSlow;
  request.m_faultMs = 40;
  EncoderOpenRequest got;
  ASSERT_TRUE(ParseEncoderOpen(EncodeEncoderOpen(request), got));
  EXPECT_EQ(got.m_codec, "mpeg4");
  EXPECT_EQ(got.m_statsFile, "x264.stats");
  EXPECT_EQ(got.m_statsIn, "pass 1's text");
  EXPECT_EQ(got.m_fault, WorkerFault::kSlow);
  EXPECT_EQ(got.m_faultMs, 40);
  const CodecContextPtr worker(avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_MPEG4)));
  ApplyEncoder(got, *worker);
  EXPECT_EQ(worker->width, 176);
  EXPECT_EQ(worker->bit_rate, 123000);
  EXPECT_EQ(worker->max_b_frames, 2);
  EXPECT_EQ(worker->flags, context->flags);
  EXPECT_EQ(worker->colorspace, AVCOL_SPC_BT709);
  EXPECT_EQ(worker->field_order, AV_FIELD_TT);
  EXPECT_FALSE(ParseEncoderOpen(EncodeEncoderOpen(request) + "x", got));

  const FramePtr frame = AllocateFrame();
  frame->width = 176;
  frame->height = 144;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->pts = 7;
  frame->pict_type = AV_PICTURE_TYPE_I;
  frame->top_field_first = 1;
  ASSERT_NE(av_frame_new_side_data(frame.get(), AV_FRAME_DATA_A53_CC, 4), nullptr);
  EncoderFrame described = DescribeFrame(*frame);
  described.m_buffer = 5;
  EncoderFrame parsed;
  ASSERT_TRUE(ParseEncoderFrame(EncodeEncoderFrame(described), parsed));
  const FramePtr rebuilt = AllocateFrame();
  ASSERT_EQ(ApplyFrame(parsed, *rebuilt), 0);
  EXPECT_EQ(parsed.m_buffer, 5U);
  EXPECT_EQ(rebuilt->pts, 7);
  EXPECT_EQ(rebuilt->pict_type, AV_PICTURE_TYPE_I);
  EXPECT_EQ(rebuilt->top_field_first, 1);
  EXPECT_NE(av_frame_get_side_data(rebuilt.get(), AV_FRAME_DATA_A53_CC), nullptr);
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

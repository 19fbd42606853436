// The host's side of the worker protocol takes what a worker sends as
// hostile input: each field out of its range, a message cut short or too
// long, a frame whose planes leave its buffer, is refused with what is
// wrong. Also the HOWs of --inject-failure and the watchdog's deadline.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "FailureInjection.h"
#include "IsolatedDecoderRun.h"
#include "WorkerProtocol.h"

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr auto kReply = static_cast<std::uint32_t>(MessageType::kReply);
constexpr auto kLog = static_cast<std::uint32_t>(MessageType::kLog);

// A 64x48 YUV 4:2:0 frame in buffer 0, laid out as a worker lays it out,
// carrying the buffer's memfd.
WorkerReply GoodFrame() {
  WorkerReply reply;
  reply.m_kind = ReplyKind::kFrame;
  WorkerFrame& frame = reply.m_frame;
  frame.m_width = 64;
  frame.m_height = 48;
  frame.m_format = AV_PIX_FMT_YUV420P;
  frame.m_bufferBytes = LayOutFrame(frame.m_format, frame.m_width, frame.m_height, frame.m_offsets,
                                    frame.m_linesizes);
  return reply;
}

std::string Parse(std::uint32_t type, const std::string& body, int fds, WorkerReply& reply) {
  return ParseWorkerMessage(type, reinterpret_cast<const std::uint8_t*>(body.data()), body.size(),
                            fds, reply);
}

TEST(WorkerProtocolTest, AFrameComesThroughWholeAndFitsItsBuffer) {
  WorkerReply sent = GoodFrame();
  sent.m_frame.m_pts = 1234;
  sent.m_frame.m_reorderedOpaque = 17;
  sent.m_frame.m_sideData.emplace_back(AV_FRAME_DATA_A53_CC, "captions");
  sent.m_refused = 2;
  sent.m_taken = 19;
  sent.m_state.m_hasBFrames = 2;
  WorkerReply got;
  ASSERT_EQ(Parse(kReply, EncodeReply(sent), 1, got), "");
  EXPECT_EQ(got.m_kind, ReplyKind::kFrame);
  EXPECT_EQ(got.m_frame.m_pts, 1234);
  EXPECT_EQ(got.m_frame.m_reorderedOpaque, 17);
  EXPECT_EQ(got.m_refused, 2);
  EXPECT_EQ(got.m_taken, 19);
  EXPECT_EQ(got.m_state.m_hasBFrames, 2);
  ASSERT_EQ(got.m_frame.m_sideData.size(), 1U);
  EXPECT_EQ(got.m_frame.m_sideData[0].second, "captions");
  EXPECT_EQ(CheckFrameBuffer(got.m_frame, got.m_frame.m_bufferBytes, 1 << 20), "");
  // The chroma planes follow the luma plane, each line and plane aligned.
  EXPECT_EQ(got.m_frame.m_linesizes[0], 64);
  EXPECT_EQ(got.m_frame.m_linesizes[1], 64);
  EXPECT_EQ(got.m_frame.m_offsets[1], 64U * 48);
}

TEST(WorkerProtocolTest, AMalformedMessageIsRefusedWithWhatIsWrong) {
  struct Case {
    const char* m_name;
    std::function<void(WorkerReply&)> m_change;
    int m_fds;
    const char* m_problem;
  };
  const Case kTestCases[] = {
      {"an unknown kind", [](WorkerReply& r) { r.m_kind = static_cast<ReplyKind>(99); }, 1,
       "unknown kind 99"},
      {"an error without a code", [](WorkerReply& r) { r.m_kind = ReplyKind::kError; }, 0,
       "does not fit its kind"},
      {"a frame with a code", [](WorkerReply& r) { r.m_code = -5; }, 1, "does not fit its kind"},
      {"negative refusals", [](WorkerReply& r) { r.m_refused = -1; }, 1, "negative count"},
      {"a negative packet taken", [](WorkerReply& r) { r.m_taken = -1; }, 1, "negative packet"},
      {"a zero frame rate base",
       [](WorkerReply& r) {
         r.m_state.m_framerate = {25, 0};
       },
       1, "timing fields"},
      {"a buffer past the pool", [](WorkerReply& r) { r.m_frame.m_buffer = kMostFrameBuffers; }, 1,
       "is not below"},
      {"a huge buffer", [](WorkerReply& r) { r.m_frame.m_bufferBytes = kLargestFrameBuffer + 1; },
       1, "a frame buffer of"},
      {"a zero width", [](WorkerReply& r) { r.m_frame.m_width = 0; }, 1, "a frame of 0x48"},
      {"an unknown pixel format", [](WorkerReply& r) { r.m_frame.m_format = 100000; }, 1,
       "pixel format 100000"},
      {"a hardware pixel format", [](WorkerReply& r) { r.m_frame.m_format = AV_PIX_FMT_CUDA; }, 1,
       "not one of frames in memory"},
      {"a key frame flag of 2", [](WorkerReply& r) { r.m_frame.m_keyFrame = 2; }, 1,
       "picture fields"},
      {"an unknown colour space", [](WorkerReply& r) { r.m_frame.m_colorSpace = 1000; }, 1,
       "colour fields"},
      {"a negative aspect ratio",
       [](WorkerReply& r) {
         r.m_frame.m_sampleAspectRatio = {-1, 1};
       },
       1, "negative sample"},
      {"unknown side data", [](WorkerReply& r) { r.m_frame.m_sideData.emplace_back(100000, "x"); },
       1, "unknown type 100000"},
      {"too much side data",
       [](WorkerReply& r) {
         r.m_frame.m_sideData.emplace_back(AV_FRAME_DATA_A53_CC,
                                           std::string(kLongestSideData + 1, 'x'));
       },
       1, "side data cut short or longer than"},
      {"a new buffer without its memfd", [](WorkerReply& /*r*/) {}, 0, "do not agree"},
      {"two descriptors", [](WorkerReply& /*r*/) {}, 2, "do not agree"},
      {"a descriptor for a buffer it had", [](WorkerReply& r) { r.m_frame.m_bufferBytes = 0; }, 1,
       "do not agree"},
      {"a descriptor without a frame", [](WorkerReply& r) { r.m_kind = ReplyKind::kEnd; }, 1,
       "a descriptor with a reply that has no frame"},
  };
  for (const Case& test : kTestCases) {
    SCOPED_TRACE(test.m_name);
    WorkerReply sent = GoodFrame();
    test.m_change(sent);
    WorkerReply got;
    EXPECT_NE(Parse(kReply, EncodeReply(sent), test.m_fds, got).find(test.m_problem),
              std::string::npos)
        << Parse(kReply, EncodeReply(sent), test.m_fds, got);
  }
}

TEST(WorkerProtocolTest, AMessageCutShortOrTooLongOrOfAnotherTypeIsRefused) {
  const std::string whole = EncodeReply(GoodFrame());
  WorkerReply got;
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_NE(Parse(kReply, whole.substr(0, size), 1, got), "") << size << " bytes";
  }
  EXPECT_NE(Parse(kReply, whole + "x", 1, got).find("bytes after its end"), std::string::npos);
  EXPECT_NE(Parse(kReply, std::string(kLongestWorkerMessage + 1, '\0'), 0, got)
                .find("more than " + std::to_string(kLongestWorkerMessage)),
            std::string::npos);
  EXPECT_NE(Parse(77, whole, 0, got).find("unknown type 77"), std::string::npos);
  MessageWriter line;
  line.PutString("Error decoding header\n");
  ASSERT_EQ(Parse(kLog, line.Body(), 0, got), "");
  EXPECT_EQ(got.m_log, "Error decoding header\n");
  EXPECT_NE(Parse(kLog, line.Body(), 1, got), "");
  MessageWriter longLine;
  longLine.PutString(std::string(kLongestLogLine + 1, 'x'));
  EXPECT_NE(Parse(kLog, longLine.Body(), 0, got), "");
}

TEST(WorkerProtocolTest, PlanesThatLeaveTheirBufferAreRefused) {
  struct Case {
    const char* m_name;
    std::function<void(WorkerFrame&)> m_change;
    std::int64_t m_bufferDelta;  // the buffer's size against the frame's need
  };
  const Case kTestCases[] = {
      {"a buffer one byte short", [](WorkerFrame& /*f*/) {}, -1},
      {"lines shorter than the picture", [](WorkerFrame& f) { f.m_linesizes[0] = 32; }, 0},
      {"a plane past the end", [](WorkerFrame& f) { f.m_offsets[2] += 4096; }, 0},
      {"an unaligned plane", [](WorkerFrame& f) { f.m_offsets[1] += 1; }, 0},
      {"a fourth plane of a three-plane format", [](WorkerFrame& f) { f.m_offsets[3] = 64; }, 0},
      {"an offset that wraps around",
       [](WorkerFrame& f) { f.m_offsets[1] = ~std::uint64_t{0} - 63; }, 0},
      {"negative lines", [](WorkerFrame& f) { f.m_linesizes[1] = -64; }, 0},
  };
  for (const Case& test : kTestCases) {
    SCOPED_TRACE(test.m_name);
    WorkerFrame frame = GoodFrame().m_frame;
    const std::uint64_t bytes = frame.m_bufferBytes + test.m_bufferDelta;
    test.m_change(frame);
    EXPECT_NE(CheckFrameBuffer(frame, bytes, 1 << 20), "");
  }
  const WorkerFrame frame = GoodFrame().m_frame;
  EXPECT_NE(CheckFrameBuffer(frame, frame.m_bufferBytes, 64 * 48 - 1).find("more pixels"),
            std::string::npos);
}

TEST(FailureInjectionTest, HowSaysHowTheImplementationFails) {
  struct Case {
    const char* m_text;
    bool m_atOpen;
    std::int64_t m_frame;
    WorkerFault m_fault;
    int m_ms;
  };
  const Case kTestCases[] = {
      {"decoder.a@open", true, FailureInjections::kNoFrame, WorkerFault::kNone, 0},
      {"decoder.a@open:fail", true, FailureInjections::kNoFrame, WorkerFault::kNone, 0},
      {"decoder.a@open:crash", true, FailureInjections::kNoFrame, WorkerFault::kCrash, 0},
      {"decoder.a@frame=30:abort", false, 30, WorkerFault::kAbort, 0},
      {"decoder.a@frame=0:exit", false, 0, WorkerFault::kExit, 0},
      {"decoder.a@frame=7:hang", false, 7, WorkerFault::kHang, 0},
      {"decoder.a@frame=7:spin", false, 7, WorkerFault::kSpin, 0},
      {"decoder.a@frame=3:slow=250", false, 3, WorkerFault::kSlow, 250},
      {"decoder.a@open:slow=600000", true, FailureInjections::kNoFrame, WorkerFault::kSlow, 600000},
  };
  for (const Case& test : kTestCases) {
    SCOPED_TRACE(test.m_text);
    FailureInjections injections;
    ASSERT_EQ(injections.Add(test.m_text), "");
    const FailureInjections::Injection* injection = injections.Find("decoder.a");
    ASSERT_NE(injection, nullptr);
    EXPECT_EQ(injection->m_atOpen, test.m_atOpen);
    EXPECT_EQ(injection->m_frame, test.m_frame);
    EXPECT_EQ(injection->m_fault, test.m_fault);
    EXPECT_EQ(injection->m_ms, test.m_ms);
    // Only a reported failure is the host's to make; the others need a worker.
    const bool reported = test.m_fault == WorkerFault::kNone;
    EXPECT_EQ(injections.FailsAtOpen("decoder.a"), reported && test.m_atOpen);
    EXPECT_EQ(injections.FailingFrame("decoder.a"),
              reported ? test.m_frame : FailureInjections::kNoFrame);
    EXPECT_EQ(injections.NamesNeedingWorker().size(), reported ? 0U : 1U);
  }
  for (const char* wrong : {"decoder.a@open:", "decoder.a@open:burn", "decoder.a@frame=3:slow=",
                            "decoder.a@frame=3:slow=0", "decoder.a@frame=3:slow=600001",
                            "decoder.a@frame=3:slow=-5", "decoder.a@frame=3:crash:crash"}) {
    FailureInjections injections;
    EXPECT_NE(injections.Add(wrong).find("the HOW after ':' must be"), std::string::npos) << wrong;
  }
  // What only a decoder can do is refused for an encoder, and kept for a
  // decoder.
  for (const char* decoders : {"frame=3:garble", "open:threaded", "frame=3:threaded"}) {
    FailureInjections injections;
    EXPECT_EQ(injections.Add(std::string("encoder.a@") + decoders),
              "'encoder.a@" + std::string(decoders) +
                  "': " + std::string(decoders).substr(std::string(decoders).find(':') + 1) +
                  " is for decoders, and encoder.a is an encoder");
    EXPECT_EQ(injections.Add(std::string("decoder.a@") + decoders), "") << decoders;
  }
}

TEST(WatchdogTest, TheDeadlineIsTheFloorOrAMultipleOfTheSlowestFrame) {
  struct Case {
    double m_floor;
    double m_longest;
    double m_deadline;
  };
  constexpr double kTimes = IsolatedDecoderRun::kWatchdogMultiple;
  const Case kTestCases[] = {
      {5000, 0, 5000},
      {5000, 5000 / kTimes, 5000},
      {5000, 1000, 1000 * kTimes},
      {100, 40, 40 * kTimes},
  };
  for (const Case& test : kTestCases) {
    EXPECT_DOUBLE_EQ(IsolatedDecoderRun::Deadline(test.m_floor, test.m_longest), test.m_deadline)
        << test.m_floor << ", " << test.m_longest;
  }
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

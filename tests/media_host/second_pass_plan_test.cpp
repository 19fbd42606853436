// The host's plan of the second pass of FFmpeg's own encoders, against
// libavcodec itself: a pass the plan refuses must fail to open in
// libavcodec too (libavcodec 59 then aborts the process, so the open runs
// in a child), and a pass it lets through must open. Pass 1 is a real one
// on the test pattern.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "FfmpegHandles.h"
#include "SecondPassPlan.h"
#include "TestPattern.h"

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 25;
constexpr std::int64_t kFirstPassKbits = 400;

CodecContextPtr Context(const char* codecName, std::int64_t bitRate, int passFlag) {
  const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
  EXPECT_NE(codec, nullptr) << codecName;
  CodecContextPtr context(avcodec_alloc_context3(codec));
  context->width = kWidth;
  context->height = kHeight;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->time_base = AVRational{1, 25};
  context->framerate = AVRational{25, 1};
  context->bit_rate = bitRate;
  context->gop_size = 12;
  context->max_b_frames = 2;
  context->thread_count = 1;
  context->flags |= passFlag;
  return context;
}

// The statistics of pass 1 of `codecName` on the test pattern, made once.
const std::string& FirstPassStatistics(const std::string& codecName) {
  static std::map<std::string, std::string> made;
  auto found = made.find(codecName);
  if (found != made.end()) {
    return found->second;
  }
  av_log_set_level(AV_LOG_QUIET);
  CodecContextPtr context = Context(codecName.c_str(), kFirstPassKbits * 1000, AV_CODEC_FLAG_PASS1);
  EXPECT_GE(avcodec_open2(context.get(), context->codec, nullptr), 0);
  TestPattern pattern(kWidth, kHeight);
  std::string statistics;
  const PacketPtr packet = AllocatePacket();
  for (int index = 0; index <= kFrames; ++index) {
    const FramePtr frame = index < kFrames ? pattern.Frame(index) : FramePtr();
    EXPECT_GE(avcodec_send_frame(context.get(), frame.get()), 0);
    while (avcodec_receive_packet(context.get(), packet.get()) == 0) {
      statistics += context->stats_out;
      av_packet_unref(packet.get());
    }
  }
  return made.emplace(codecName, statistics).first->second;
}

CodecContextPtr SecondPassAt(const std::string& codecName, std::int64_t bitRate,
                             const std::string& statistics) {
  CodecContextPtr context = Context(codecName.c_str(), bitRate, AV_CODEC_FLAG_PASS2);
  context->stats_in = av_strdup(statistics.c_str());
  return context;
}

CodecContextPtr SecondPass(const std::string& codecName, std::int64_t kbits,
                           const std::string& statistics) {
  return SecondPassAt(codecName, kbits * 1000, statistics);
}

bool NotOpened(int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }

struct PlanCase {
  const char* m_codec;
  std::int64_t m_kbits;
  PlanOutcome m_outcome;
};

void PrintTo(const PlanCase& test, std::ostream* out) {
  *out << test.m_codec << " at " << test.m_kbits << " kbit/s";
}

class SecondPassPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SecondPassPlanTest, AgreesWithLibavcodec) {
  const PlanCase& test = GetParam();
  const std::string& statistics = FirstPassStatistics(test.m_codec);
  ASSERT_FALSE(statistics.empty());
  CodecContextPtr context = SecondPass(test.m_codec, test.m_kbits, statistics);

  const std::optional<SecondPassPlan> plan = PlanSecondPass(*context, statistics);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->m_outcome, test.m_outcome);
  // 25 frames and the two that B-frames may leave at the end, at 25 per second.
  EXPECT_EQ(plan->m_budgetBits, static_cast<std::uint64_t>(test.m_kbits * 1000 * 27 / 25));

  if (plan->Fits()) {
    EXPECT_GE(avcodec_open2(context.get(), context->codec, nullptr), 0);
    return;
  }
  EXPECT_GT(plan->NeededBitRate(), static_cast<double>(test.m_kbits * 1000));
  const std::string reason = RefusalReason(*plan, context->bit_rate);
  EXPECT_EQ(reason.rfind("pass 2 cannot keep to " + std::to_string(test.m_kbits) + " kbit/s: ", 0),
            0u)
      << reason;
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(_exit(avcodec_open2(context.get(), context->codec, nullptr) < 0 ? 1 : 0), NotOpened,
              "");
}

INSTANTIATE_TEST_SUITE_P(
    Bitrates, SecondPassPlanTest,
    ::testing::Values(PlanCase{"mpeg2video", 16, PlanOutcome::kBelowHeaderBits},
                      PlanCase{"mpeg2video", 40, PlanOutcome::kBelowHeaderBits},
                      PlanCase{"mpeg2video", 100, PlanOutcome::kBelowCoarsestQuantiser},
                      // Just below and just above the least that pass 2 can plan.
                      PlanCase{"mpeg2video", 190, PlanOutcome::kBelowCoarsestQuantiser},
                      PlanCase{"mpeg2video", 200, PlanOutcome::kFits},
                      PlanCase{"mpeg2video", 400, PlanOutcome::kFits},
                      PlanCase{"mpeg2video", 4000, PlanOutcome::kFits},
                      PlanCase{"mpeg4", 30, PlanOutcome::kBelowHeaderBits},
                      PlanCase{"mpeg4", 120, PlanOutcome::kBelowCoarsestQuantiser},
                      PlanCase{"mpeg4", 400, PlanOutcome::kFits}));

// A bit rate a little inside and a little outside each limit of the plan,
// found from the plan's own account of the bits the frames need: the
// header and motion bits, and the least bits at the coarsest quantisers,
// with the host's margin of 0.1% on the latter.
struct LimitCase {
  const char* m_name;
  bool m_headerLimit;  // else the coarsest quantisers' limit
  double m_factor;     // of the limit's bit rate
  PlanOutcome m_outcome;
  // Whether libavcodec opens the pass, checked where the plan lets it
  // through or it is below libavcodec's own limit (not within the margin).
  bool m_libavcodecOpens;
  bool m_checkLibavcodec;
};

void PrintTo(const LimitCase& test, std::ostream* out) { *out << test.m_name; }

class SecondPassLimitTest : public ::testing::TestWithParam<LimitCase> {};

// The bits of the header limit or of the coarsest quantisers' on the
// statistics of mpeg2video, from a pass planned far below it.
double LimitBits(bool headerLimit) {
  const std::string& statistics = FirstPassStatistics("mpeg2video");
  const std::int64_t kbits = headerLimit ? 16 : 100;
  const std::optional<SecondPassPlan> plan =
      PlanSecondPass(*SecondPass("mpeg2video", kbits, statistics), statistics);
  EXPECT_TRUE(plan.has_value());
  EXPECT_EQ(plan->m_outcome,
            headerLimit ? PlanOutcome::kBelowHeaderBits : PlanOutcome::kBelowCoarsestQuantiser);
  return plan->m_neededBits;
}

TEST_P(SecondPassLimitTest, RefusesInsideAndLetsThroughOutside) {
  const LimitCase& test = GetParam();
  const std::string& statistics = FirstPassStatistics("mpeg2video");
  ASSERT_FALSE(statistics.empty());
  const double seconds = 27.0 / 25;  // the frames of pass 1 at 25 per second
  const double limitBits = LimitBits(test.m_headerLimit);
  const auto bitRate = static_cast<std::int64_t>(limitBits * test.m_factor / seconds);
  CodecContextPtr context = SecondPassAt("mpeg2video", bitRate, statistics);
  const std::optional<SecondPassPlan> plan = PlanSecondPass(*context, statistics);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->m_outcome, test.m_outcome) << bitRate << " bit/s, limit " << limitBits;
  if (!test.m_checkLibavcodec) {
    return;
  }
  if (test.m_libavcodecOpens) {
    EXPECT_GE(avcodec_open2(context.get(), context->codec, nullptr), 0);
    return;
  }
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(_exit(avcodec_open2(context.get(), context->codec, nullptr) < 0 ? 1 : 0), NotOpened,
              "");
}

// The coarsest quantisers' limit with the margin: a budget of
// least / (1 - 0.001) bits.
constexpr double kMargin = 1.0 / (1.0 - 0.001);

INSTANTIATE_TEST_SUITE_P(
    Limits, SecondPassLimitTest,
    ::testing::Values(
        LimitCase{"BelowHeaderBits", true, 0.999, PlanOutcome::kBelowHeaderBits, false, true},
        LimitCase{"AboveHeaderBits", true, 1.001, PlanOutcome::kBelowCoarsestQuantiser, false,
                  false},
        LimitCase{"BelowCoarsestQuantisers", false, 0.9995, PlanOutcome::kBelowCoarsestQuantiser,
                  false, true},
        LimitCase{"WithinTheMargin", false, kMargin * 0.9995, PlanOutcome::kBelowCoarsestQuantiser,
                  false, false},
        LimitCase{"OutsideTheMargin", false, kMargin * 1.0005, PlanOutcome::kFits, true, true}));

TEST(SecondPassPlan, ReasonsNameWhatTheFramesNeed) {
  SecondPassPlan plan;
  plan.m_seconds = 2;
  plan.m_neededBits = 2'400'000;
  plan.m_outcome = PlanOutcome::kBelowCoarsestQuantiser;
  EXPECT_EQ(RefusalReason(plan, 1'000'000),
            "pass 2 cannot keep to 1000 kbit/s: even at the coarsest quantisers the frames of "
            "pass 1 need 1200 kbit/s");
  plan.m_outcome = PlanOutcome::kBelowHeaderBits;
  EXPECT_EQ(RefusalReason(plan, 1'000'000),
            "pass 2 cannot keep to 1000 kbit/s: the headers and motion vectors of pass 1 alone "
            "need 1200 kbit/s");
  plan.m_outcome = PlanOutcome::kFits;
  EXPECT_EQ(RefusalReason(plan, 1'000'000), "");
}

// Statistics the plan cannot read, and encoders it does not model, give no
// plan: the host then leaves the open to libavcodec.
TEST(SecondPassPlan, NoPlanForWhatItDoesNotModel) {
  const std::string& statistics = FirstPassStatistics("mpeg2video");
  const std::string firstLine = statistics.substr(0, statistics.find(';') + 1);
  for (const std::string& damaged :
       {std::string(), std::string(";"), std::string("in:0 out:0 type:1;"),
        std::string("in:99 out:0 type:1 q:236 itex:1 ptex:0 mv:0 misc:9;"),
        std::string("in:0 out:0 type:9 q:236 itex:1 ptex:0 mv:0 misc:9;"),
        std::string("in:x out:0 type:1 q:236 itex:1 ptex:0 mv:0 misc:9;")}) {
    const CodecContextPtr context = SecondPass("mpeg2video", 400, damaged);
    EXPECT_FALSE(PlanSecondPass(*context, damaged).has_value()) << damaged;
  }
  EXPECT_TRUE(PlanSecondPass(*SecondPass("mpeg2video", 400, firstLine), firstLine).has_value());

  CodecContextPtr buffered = SecondPass("mpeg2video", 400, statistics);
  buffered->rc_buffer_size = 1'000'000;
  EXPECT_FALSE(PlanSecondPass(*buffered, statistics).has_value());

  if (avcodec_find_encoder_by_name("libx264") != nullptr) {
    EXPECT_FALSE(PlanSecondPass(*SecondPass("libx264", 400, statistics), statistics).has_value());
  }
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

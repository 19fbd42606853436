// The decoder trials with candidate tables of the test's own: a decoder
// that opens and then fails on its first packet, so that the next one must
// be fed the same packets again from the first, also from a pipe, and the
// restriction of the names that failed. h264_qsv is such a decoder on a
// machine without its device.
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <proc/PolicyDefault.h>

extern "C" {
#include <libavutil/log.h>
}

#include "DecodeTrials.h"
#include "EncodeTrials.h"
#include "MediaInput.h"
#include "PacketFeed.h"
#include "ScratchDirectory.h"

namespace Zeltra {
namespace MediaHost {
namespace {

using Conf::IFormatCodec;
using Conf::IFormatCodecVideo;
using Proc::PolicyDefault;

const std::string& kH264 = IFormatCodecVideo::CODEC_ID_H264;
const std::string& kFfmpeg = IFormatCodec::DECODER_FFMPEG_IMPL;
const std::string& kCuda = IFormatCodecVideo::DECODER_CUDA_H264_IMPL;
constexpr std::int64_t kFrames = 30;

const AVCodec* Decoder(const char* name) {
  const AVCodec* codec = avcodec_find_decoder_by_name(name);
  EXPECT_NE(codec, nullptr) << name;
  return codec;
}

DecodeRequest Request(const std::string& input) {
  DecodeRequest request;
  request.m_input = input;
  return request;
}

// A table that gives each name the decoders listed for it.
CandidateFinder Table(const std::vector<Candidate>& candidates) {
  return [candidates](CodecKind, const std::string&) {
    CandidateSet set;
    set.m_candidates = candidates;
    return set;
  };
}

class DecodeTrialsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    av_log_set_level(AV_LOG_QUIET);
    s_scratch = std::make_unique<ScratchDirectory>();
    EncodeRequest request;
    request.m_output = s_scratch->File("clip.mp4");
    request.m_codecId = kH264;
    request.m_frames = kFrames;
    const Job encoded = EncodeOutput(*PolicyDefault::CreateEncoderPolicy(), request);
    ASSERT_EQ(encoded.m_error, "");
  }
  static void TearDownTestSuite() { s_scratch.reset(); }

  static std::string Clip() { return s_scratch->File("clip.mp4"); }

  // Skips the test where h264_qsv has its device and serves.
  static void ExpectFailedBeforeFirstFrame(const Attempt& attempt) {
    if (attempt.m_outcome == AttemptOutcome::kServed) {
      GTEST_SKIP() << "h264_qsv serves on this machine";
    }
    EXPECT_EQ(attempt.m_codec, "h264_qsv");
    EXPECT_EQ(attempt.m_outcome, AttemptOutcome::kFailedBeforeFirstOutput);
    EXPECT_GE(attempt.m_fed, 1);
  }

  static std::unique_ptr<ScratchDirectory> s_scratch;
};

std::unique_ptr<ScratchDirectory> DecodeTrialsTest::s_scratch;

TEST_F(DecodeTrialsTest, TheNextCandidateStartsAgainFromTheFirstPacket) {
  const boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
  policy->SetImplementationListOrder(kH264, {kCuda, kFfmpeg});
  const Job job =
      DecodeInput(*policy, PolicyOptions(), Request(Clip()),
                  Table({{kFfmpeg, {Decoder("h264")}}, {kCuda, {Decoder("h264_qsv")}}}));

  ASSERT_EQ(job.m_attempts.size(), 2U) << job.m_error;
  ExpectFailedBeforeFirstFrame(job.m_attempts[0]);
  EXPECT_EQ(job.m_attempts[1].m_outcome, AttemptOutcome::kServed);
  EXPECT_EQ(job.m_servedBy, kFfmpeg);
  EXPECT_EQ(job.m_frames, kFrames);  // the packets the first trial read came again
  EXPECT_EQ(job.m_error, "");
  EXPECT_TRUE(policy->IsImplementationRestricted(kH264, kCuda));
  EXPECT_FALSE(policy->IsImplementationRestricted(kH264, kFfmpeg));
}

TEST_F(DecodeTrialsTest, ANameIsRestrictedOnlyWhenEveryCodecBehindItFailed) {
  const boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
  const Job job = DecodeInput(*policy, PolicyOptions(), Request(Clip()),
                              Table({{kFfmpeg, {Decoder("h264_qsv"), Decoder("h264")}}}));

  ASSERT_EQ(job.m_attempts.size(), 2U) << job.m_error;
  ExpectFailedBeforeFirstFrame(job.m_attempts[0]);
  EXPECT_EQ(job.m_servedCodec, "h264");
  EXPECT_EQ(job.m_frames, kFrames);
  EXPECT_FALSE(policy->IsImplementationRestricted(kH264, kFfmpeg));
}

TEST_F(DecodeTrialsTest, EveryCodecFailingEndsTheJobAndRestrictsTheName) {
  const boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
  const Job job = DecodeInput(*policy, PolicyOptions(), Request(Clip()),
                              Table({{kCuda, {Decoder("h264_qsv")}}}));

  ASSERT_EQ(job.m_attempts.size(), 1U) << job.m_error;
  ExpectFailedBeforeFirstFrame(job.m_attempts[0]);
  EXPECT_EQ(job.m_servedBy, "");
  EXPECT_EQ(job.m_error, Clip() + ": every h264 decoder candidate failed (1 attempt)");
  EXPECT_TRUE(policy->IsImplementationRestricted(kH264, kCuda));
}

TEST_F(DecodeTrialsTest, AFifoFallsBackWithoutReadingTheInputAgain) {
  const std::string fifo = s_scratch->File("clip.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] {
    std::ifstream clip(Clip(), std::ios::binary);
    std::ofstream pipe(fifo, std::ios::binary);
    pipe << clip.rdbuf();
  });
  const boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
  const Job job = DecodeInput(*policy, PolicyOptions(), Request(fifo),
                              Table({{kFfmpeg, {Decoder("h264_qsv"), Decoder("h264")}}}));
  writer.join();

  ASSERT_EQ(job.m_attempts.size(), 2U) << job.m_error;
  ExpectFailedBeforeFirstFrame(job.m_attempts[0]);
  EXPECT_EQ(job.m_frames, kFrames);
  EXPECT_EQ(job.m_error, "");
}

// The packets of the clip as the feed gives them: dts and size of each.
std::vector<std::pair<std::int64_t, int>> Feed(PacketFeed& feed, int count) {
  std::vector<std::pair<std::int64_t, int>> fed;
  const PacketPtr packet = AllocatePacket();
  for (int index = 0; index < count && feed.Next(*packet); ++index) {
    fed.emplace_back(packet->dts, packet->size);
    av_packet_unref(packet.get());
  }
  return fed;
}

TEST_F(DecodeTrialsTest, ARewoundFeedGivesThePacketsAgainThenNewOnes) {
  MediaInput input(Clip(), MediaInput::kBestStream);
  PacketFeed feed(input);
  const auto first = Feed(feed, 3);
  ASSERT_EQ(first.size(), 3U);
  EXPECT_TRUE(feed.Fed());

  feed.Rewind();
  EXPECT_FALSE(feed.Fed());
  const auto again = Feed(feed, 5);
  ASSERT_EQ(again.size(), 5U);
  EXPECT_EQ(std::vector(again.begin(), again.begin() + 3), first);
  EXPECT_NE(again[3], again[2]);

  feed.StopKeeping();
  feed.Rewind();
  const auto after = Feed(feed, 1);
  ASSERT_EQ(after.size(), 1U);
  EXPECT_NE(after[0], first[0]);  // nothing kept: the input goes on
}

TEST_F(DecodeTrialsTest, AFeedThatOutgrewItsLimitCannotRewind) {
  MediaInput input(Clip(), MediaInput::kBestStream);
  PacketFeed feed(input, 100);
  ASSERT_EQ(Feed(feed, 4).size(), 4U);
  EXPECT_THROW(feed.Rewind(), MediaError);
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

// The decoder trials with candidate tables of the test's own: a decoder
// that opens and then fails on its first packet, so that the next one must
// start again from the first packet, and the restriction of the names that
// failed. h264_qsv is such a decoder on a machine without its device.
#include <memory>
#include <string>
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
  const Job job = DecodeInput(
      *policy, Clip(), Table({{kFfmpeg, {Decoder("h264")}}, {kCuda, {Decoder("h264_qsv")}}}));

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
  const Job job =
      DecodeInput(*policy, Clip(), Table({{kFfmpeg, {Decoder("h264_qsv"), Decoder("h264")}}}));

  ASSERT_EQ(job.m_attempts.size(), 2U) << job.m_error;
  ExpectFailedBeforeFirstFrame(job.m_attempts[0]);
  EXPECT_EQ(job.m_servedCodec, "h264");
  EXPECT_EQ(job.m_frames, kFrames);
  EXPECT_FALSE(policy->IsImplementationRestricted(kH264, kFfmpeg));
}

TEST_F(DecodeTrialsTest, EveryCodecFailingEndsTheJobAndRestrictsTheName) {
  const boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
  const Job job = DecodeInput(*policy, Clip(), Table({{kCuda, {Decoder("h264_qsv")}}}));

  ASSERT_EQ(job.m_attempts.size(), 1U) << job.m_error;
  ExpectFailedBeforeFirstFrame(job.m_attempts[0]);
  EXPECT_EQ(job.m_servedBy, "");
  EXPECT_EQ(job.m_error, Clip() + ": every h264 decoder candidate failed (1 attempt)");
  EXPECT_TRUE(policy->IsImplementationRestricted(kH264, kCuda));
}

TEST_F(DecodeTrialsTest, ReopeningGivesTheFirstPacketAgain) {
  MediaInput input(Clip());
  const PacketPtr packet = AllocatePacket();
  ASSERT_TRUE(input.ReadPacket(*packet));
  const std::int64_t firstDts = packet->dts;
  const int firstSize = packet->size;
  av_packet_unref(packet.get());
  ASSERT_TRUE(input.ReadPacket(*packet));
  EXPECT_NE(packet->dts, firstDts);
  av_packet_unref(packet.get());
  EXPECT_TRUE(input.Consumed());

  input.Reopen();
  EXPECT_FALSE(input.Consumed());
  ASSERT_TRUE(input.ReadPacket(*packet));
  EXPECT_EQ(packet->dts, firstDts);
  EXPECT_EQ(packet->size, firstSize);
  av_packet_unref(packet.get());
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

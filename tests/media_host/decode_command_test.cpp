// The decoder trials with candidate tables of the test's own: a decoder
// that opens and then fails on its first packet, so that the next one must
// be fed the same packets again from the first, also from a pipe, with
// every frame written once, and the restriction of the names that failed.
// h264_qsv is such a decoder on a machine without its device.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <core/ScratchDirectory.h>
#include <proc/PolicyDefault.h>

extern "C" {
#include <libavutil/log.h>
}

#include "DecodeCommand.h"
#include "EncodeCommand.h"
#include "EncoderTrials.h"
#include "MediaInput.h"
#include "PacketFeed.h"

namespace Zeltra {
namespace MediaHost {
namespace {

using Conf::IFormatCodec;
using Conf::IFormatCodecVideo;
using Core::ScratchDirectory;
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

DecodeCommandRequest Request(const std::string& input) {
  DecodeCommandRequest request;
  request.m_decode.m_input = input;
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

class DecodeCommandTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    av_log_set_level(AV_LOG_QUIET);
    s_scratch = std::make_unique<ScratchDirectory>("zeltra-decode-trials-test-");
    EncodeCommandRequest request;
    request.m_encode.m_output = s_scratch->File("clip.mp4");
    request.m_encode.m_codecId = kH264;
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

std::unique_ptr<ScratchDirectory> DecodeCommandTest::s_scratch;

TEST_F(DecodeCommandTest, TheNextCandidateStartsAgainFromTheFirstPacket) {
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

TEST_F(DecodeCommandTest, ANameIsRestrictedOnlyWhenEveryCodecBehindItFailed) {
  const boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
  const Job job = DecodeInput(*policy, PolicyOptions(), Request(Clip()),
                              Table({{kFfmpeg, {Decoder("h264_qsv"), Decoder("h264")}}}));

  ASSERT_EQ(job.m_attempts.size(), 2U) << job.m_error;
  ExpectFailedBeforeFirstFrame(job.m_attempts[0]);
  EXPECT_EQ(job.m_servedCodec, "h264");
  EXPECT_EQ(job.m_frames, kFrames);
  EXPECT_FALSE(policy->IsImplementationRestricted(kH264, kFfmpeg));
}

TEST_F(DecodeCommandTest, EveryCodecFailingEndsTheJobAndRestrictsTheName) {
  const boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
  const Job job = DecodeInput(*policy, PolicyOptions(), Request(Clip()),
                              Table({{kCuda, {Decoder("h264_qsv")}}}));

  ASSERT_EQ(job.m_attempts.size(), 1U) << job.m_error;
  ExpectFailedBeforeFirstFrame(job.m_attempts[0]);
  EXPECT_EQ(job.m_servedBy, "");
  EXPECT_EQ(job.m_error, Clip() + ": every h264 decoder candidate failed (1 attempt)");
  EXPECT_TRUE(policy->IsImplementationRestricted(kH264, kCuda));
}

TEST_F(DecodeCommandTest, AFifoFallsBackWithoutReadingTheInputAgain) {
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

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The frames of a trial that failed after it was fed packets are not
// written, the trial's first frame is written once, and the decoder that
// takes over on more threads drops the frames delivered already: the file
// is the one of a single decoder on one thread.
TEST_F(DecodeCommandTest, EveryFrameIsWrittenOnceAfterAFallbackAndOnMoreThreads) {
  DecodeCommandRequest single = Request(Clip());
  single.m_decode.m_threads = 1;
  single.m_framesOutput = s_scratch->File("single.framemd5");
  const Job reference = DecodeInput(*PolicyDefault::CreateDecoderPolicy(), PolicyOptions(), single,
                                    Table({{kFfmpeg, {Decoder("h264")}}}));
  ASSERT_EQ(reference.m_error, "");
  ASSERT_EQ(reference.m_framesOut.m_frames, kFrames);

  DecodeCommandRequest fallback = Request(Clip());
  fallback.m_decode.m_threads = 4;
  fallback.m_framesOutput = s_scratch->File("fallback.framemd5");
  const Job job = DecodeInput(*PolicyDefault::CreateDecoderPolicy(), PolicyOptions(), fallback,
                              Table({{kFfmpeg, {Decoder("h264_qsv"), Decoder("h264")}}}));
  ASSERT_EQ(job.m_attempts.size(), 2U) << job.m_error;
  ExpectFailedBeforeFirstFrame(job.m_attempts[0]);
  EXPECT_EQ(job.m_error, "");
  EXPECT_EQ(job.m_framesOut.m_frames, kFrames);
  EXPECT_EQ(job.m_framesOut.m_leftOut, 0);
  const std::string written = Contents(fallback.m_framesOutput);
  std::istringstream lines(written);
  std::int64_t frameLines = 0;
  for (std::string line; std::getline(lines, line);) {
    frameLines += line.rfind("0,", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(frameLines, kFrames);
  EXPECT_EQ(written, Contents(single.m_framesOutput));
}

struct FedPacket {
  std::int64_t m_pts;
  bool m_key;
  int m_size;
  bool operator==(const FedPacket& other) const {
    return m_pts == other.m_pts && m_key == other.m_key;
  }
};

// The packets of the clip as the feed gives them.
std::vector<FedPacket> Feed(PacketFeed& feed, std::size_t count) {
  std::vector<FedPacket> fed;
  const PacketPtr packet = AllocatePacket();
  while (fed.size() < count && feed.Next(*packet)) {
    fed.push_back({packet->pts, (packet->flags & AV_PKT_FLAG_KEY) != 0, packet->size});
    av_packet_unref(packet.get());
  }
  return fed;
}

// The keyframe after the first packet, or the end.
std::vector<FedPacket>::const_iterator SecondKeyframe(const std::vector<FedPacket>& packets) {
  return std::find_if(packets.begin() + 1, packets.end(),
                      [](const FedPacket& packet) { return packet.m_key; });
}

TEST_F(DecodeCommandTest, ARestartedFeedGivesThePacketsAgainThenNewOnes) {
  MediaInput input(Clip(), MediaInput::kBestStream);
  PacketFeed feed(input);
  const auto first = Feed(feed, 3);
  ASSERT_EQ(first.size(), 3U);
  EXPECT_TRUE(feed.Fed());

  feed.Restart();
  EXPECT_FALSE(feed.Fed());
  const auto again = Feed(feed, 5);
  ASSERT_EQ(again.size(), 5U);
  EXPECT_EQ(std::vector(again.begin(), again.begin() + 3), first);
  EXPECT_NE(again[3].m_pts, again[2].m_pts);
}

TEST_F(DecodeCommandTest, AFeedRestartsAtTheLastKeyframeAtOrBeforeTheFrameDelivered) {
  MediaInput input(Clip(), MediaInput::kBestStream);
  PacketFeed feed(input);
  const auto all = Feed(feed, kFrames);
  const auto second = SecondKeyframe(all);
  ASSERT_NE(second, all.end()) << "the clip has one keyframe";

  feed.Delivered(second->m_pts - 1);  // a frame before the keyframe: all is kept
  feed.Restart();
  EXPECT_EQ(Feed(feed, 1).front(), all.front());

  Feed(feed, kFrames);
  feed.Delivered(second->m_pts);
  feed.Restart();
  EXPECT_EQ(Feed(feed, 1).front(), *second);
}

// Told the packet a frame was decoded from, the feed lets a keyframe qualify
// only by its own frame: a frame of an earlier packet shown, by its
// timestamp, after the keyframe lets nothing go, and the keyframe's frame
// lets the packets before it go even without a timestamp.
TEST_F(DecodeCommandTest, AKeyframeQualifiesByItsOwnFrameWhateverTheTimestamps) {
  MediaInput input(Clip(), MediaInput::kBestStream);
  PacketFeed feed(input);
  const auto all = Feed(feed, kFrames);
  const auto second = SecondKeyframe(all);
  ASSERT_NE(second, all.end()) << "the clip has one keyframe";
  const std::int64_t keyframe = second - all.begin();

  feed.Delivered(second->m_pts + 1000, keyframe - 1);
  feed.Restart();
  EXPECT_EQ(Feed(feed, 1).front(), all.front());

  Feed(feed, kFrames);
  feed.Delivered(AV_NOPTS_VALUE, keyframe);
  EXPECT_TRUE(feed.Timed());
  feed.Restart();
  EXPECT_EQ(Feed(feed, 1).front(), *second);
}

// Once a frame comes without a timestamp, frames can only be counted from the
// stream's start: nothing is let go after it, and a restart goes back to the
// first packet even past a keyframe that a timed frame let qualify. With
// packets already let go before it, no restart can count right.
TEST_F(DecodeCommandTest, AnUntimedFrameKeepsEverythingFromTheStart) {
  MediaInput input(Clip(), MediaInput::kBestStream);
  PacketFeed feed(input);
  const auto all = Feed(feed, kFrames);
  const auto second = SecondKeyframe(all);
  ASSERT_NE(second, all.end()) << "the clip has one keyframe";

  feed.Delivered(AV_NOPTS_VALUE);
  EXPECT_FALSE(feed.Timed());
  feed.Delivered(second->m_pts);
  feed.Restart();
  EXPECT_EQ(Feed(feed, 1).front(), all.front());

  MediaInput again(Clip(), MediaInput::kBestStream);
  PacketFeed letGo(again);
  Feed(letGo, kFrames);
  letGo.Delivered(second->m_pts);
  letGo.Delivered(AV_NOPTS_VALUE);
  try {
    letGo.Restart();
    ADD_FAILURE() << "restarted with frames to count from packets let go";
  } catch (const MediaError& error) {
    EXPECT_NE(std::string(error.what()).find("frames without timestamps"), std::string::npos)
        << error.what();
  }
}

// The bytes of the group of pictures that starts at packets[start]: up to
// the next keyframe.
int GroupBytes(const std::vector<FedPacket>& packets, std::size_t start) {
  int bytes = packets[start].m_size;
  for (std::size_t index = start + 1; index < packets.size() && !packets[index].m_key; ++index) {
    bytes += packets[index].m_size;
  }
  return bytes;
}

TEST_F(DecodeCommandTest, AFeedPastItsLimitCannotRestartUntilAKeyframeQualifies) {
  std::vector<FedPacket> all;
  {
    MediaInput input(Clip(), MediaInput::kBestStream);
    PacketFeed feed(input);
    all = Feed(feed, kFrames);
  }
  std::vector<std::size_t> keyframes;
  for (std::size_t index = 0; index < all.size(); ++index) {
    if (all[index].m_key) {
      keyframes.push_back(index);
    }
  }
  ASSERT_GE(keyframes.size(), 3U);
  // Room for any one group of pictures, not for the first two together:
  // keeping stops in the second and begins again at the third keyframe.
  int limit = 0;
  for (std::size_t start : keyframes) {
    limit = std::max(limit, GroupBytes(all, start));
  }
  ASSERT_GT(GroupBytes(all, keyframes[0]) + GroupBytes(all, keyframes[1]), limit);
  const FedPacket& third = all[keyframes[2]];

  MediaInput input(Clip(), MediaInput::kBestStream);
  PacketFeed feed(input, static_cast<std::size_t>(limit));
  Feed(feed, keyframes[2]);
  feed.Delivered(all[keyframes[1]].m_pts);  // its packets are gone
  try {
    feed.Restart();
    ADD_FAILURE() << "restarted past the limit";
  } catch (const MediaError& error) {
    EXPECT_NE(std::string(error.what()).find("outgrew the " + std::to_string(limit) + " bytes"),
              std::string::npos)
        << error.what();
  }
  Feed(feed, 1);
  feed.Delivered(third.m_pts);
  feed.Restart();
  EXPECT_EQ(Feed(feed, 1).front(), third);
}

// A held feed keeps the packets from its start past its limit, so that the
// serving decoder can be opened again on its threads from them; once the
// hold ends, what was fed past the limit goes as the limit would have it.
TEST_F(DecodeCommandTest, AHeldFeedKeepsItsStartPastTheLimitUntilTheHoldEnds) {
  std::vector<FedPacket> all;
  {
    MediaInput input(Clip(), MediaInput::kBestStream);
    PacketFeed feed(input);
    all = Feed(feed, 3);
  }
  MediaInput input(Clip(), MediaInput::kBestStream);
  PacketFeed feed(input, 1);  // a byte: less than any packet
  feed.Hold();
  Feed(feed, 3);
  feed.Restart();
  EXPECT_EQ(Feed(feed, 3), all);
  EXPECT_GT(feed.PeakKeptBytes(), 1U);

  feed.EndHold();
  try {
    feed.Restart();
    ADD_FAILURE() << "restarted past the limit after the hold";
  } catch (const MediaError& error) {
    EXPECT_NE(std::string(error.what()).find("outgrew the 1 bytes"), std::string::npos)
        << error.what();
  }
}

TEST_F(DecodeCommandTest, AFeedRewindsToAPacketItStillKeeps) {
  MediaInput input(Clip(), MediaInput::kBestStream);
  PacketFeed feed(input);
  Feed(feed, 2);
  const std::uint64_t position = feed.Position();
  const auto ahead = Feed(feed, 3);
  feed.Restart();
  Feed(feed, 1);
  ASSERT_TRUE(feed.RewindTo(position));
  EXPECT_EQ(Feed(feed, 3), ahead);
  EXPECT_FALSE(feed.RewindTo(position + 1000));
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

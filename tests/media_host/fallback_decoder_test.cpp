// Fallback at any frame: a decoder made to fail at frame N hands over to the
// next candidate, and the frames delivered are exactly those of a decode
// without the failure, byte for byte: none lost, none twice. Two different
// software decoders of VP9 and of AV1 take over from each other; for H.264
// FFmpeg's decoder takes over from itself under a second name, also in raw
// H.264 and MPEG-2 streams, where keyframes carry only decoding timestamps.
// The same holds where the timestamps repeat, skip or go backwards, and in
// raw streams, where they are missing: frames are told apart by the packet
// they come from.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <core/ScratchDirectory.h>
#include <proc/PolicyDefault.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include "DecodeCommand.h"
#include "EncodeCommand.h"
#include "EncoderTrials.h"
#include "FallbackDecoder.h"
#include "MediaInput.h"
#include "PacketFeed.h"

namespace Zeltra {
namespace MediaHost {
namespace {

using Core::ScratchDirectory;
using Proc::PolicyDefault;

constexpr std::int64_t kFrames = 30;  // groups of 12 pictures: keyframes at 0, 12, 24

struct Clip {
  const char* m_codecId;
  const char* m_file;
  const char* m_first;  // libavcodec decoders, the first made to fail
  const char* m_second;
};

constexpr Clip kClips[] = {
    {"h264", "clip.mp4", "h264", "h264"},
    {"vp9", "clip.webm", "vp9", "libvpx-vp9"},
    {"av1", "clip.mkv", "libdav1d", "libaom-av1"},
    // Raw streams: keyframes carry no presentation timestamp, only a decoding
    // one, which comes before their picture's under reordering.
    {"h264", "clip.h264", "h264", "h264"},
    {"mpeg2video", "clip.m2v", "mpeg2video", "mpeg2video"},
    {"av1", "clip.obu", "libdav1d", "libaom-av1"},
};

// Frame 0, 1, the middle of a group, either side of the keyframe 12, the
// last.
constexpr std::int64_t kFailingFrames[] = {0, 1, 6, 11, 12, 13, kFrames - 1};

const std::string kFirst = "decoder.first";
const std::string kSecond = "decoder.second";

// How a copy of a clip changes the timestamps of the frames, the k-th in
// presentation order shown at frame time `k` unless the rule says otherwise.
struct Retiming {
  const char* m_name;
  std::int64_t (*m_time)(std::int64_t k);
};

constexpr Retiming kRetimings[] = {
    // Frames 0 and 1, 2 and 3, ... share a timestamp.
    {"repeated", [](std::int64_t k) { return k - k % 2; }},
    // Every fifth frame time has no frame.
    {"skipping", [](std::int64_t k) { return k + k / 4; }},
    // Every odd frame shows at the time of the frame two before it.
    {"backwards", [](std::int64_t k) { return k % 2 == 1 ? k - 2 : k; }},
    // The frame two before each keyframe shows after it.
    {"ahead", [](std::int64_t k) { return k % 12 == 10 ? k + 3 : k; }},
};

// Copies the video stream of `from` into the Matroska file `to`, with the
// frames' timestamps changed as `retiming` says. Returns an empty string or
// what failed.
std::string CopyRetimed(const std::string& from, const std::string& to, const Retiming& retiming) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, from.c_str(), nullptr, nullptr) < 0) {
    return "cannot open " + from;
  }
  const InputFormatPtr input(opened);
  if (avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams != 1) {
    return from + ": not one stream";
  }
  std::vector<PacketPtr> packets;
  for (PacketPtr packet = AllocatePacket(); av_read_frame(input.get(), packet.get()) >= 0;
       packet = AllocatePacket()) {
    packets.push_back(std::move(packet));
  }
  if (packets.size() != static_cast<std::size_t>(kFrames)) {
    return from + ": " + std::to_string(packets.size()) + " packets";
  }
  // The packets by presentation order, one frame time apart.
  std::vector<std::int64_t> times;
  for (const PacketPtr& packet : packets) {
    times.push_back(packet->pts);
  }
  std::sort(times.begin(), times.end());
  const std::int64_t frameTime = times[1] - times[0];

  AVFormatContext* allocated = nullptr;
  if (avformat_alloc_output_context2(&allocated, nullptr, "matroska", to.c_str()) < 0) {
    return "cannot make " + to;
  }
  // The file that avio_open opens goes with the context.
  const auto closeOutput = [](AVFormatContext* context) {
    avio_closep(&context->pb);
    avformat_free_context(context);
  };
  const std::unique_ptr<AVFormatContext, decltype(closeOutput)> output(allocated, closeOutput);
  AVStream* stream = avformat_new_stream(output.get(), nullptr);
  if (stream == nullptr ||
      avcodec_parameters_copy(stream->codecpar, input->streams[0]->codecpar) < 0 ||
      avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE) < 0 ||
      avformat_write_header(output.get(), nullptr) < 0) {
    return "cannot write " + to;
  }
  const AVRational timeBase = input->streams[0]->time_base;
  for (std::size_t number = 0; number < packets.size(); ++number) {
    AVPacket& packet = *packets[number];
    const auto k = std::lower_bound(times.begin(), times.end(), packet.pts) - times.begin();
    // Two frame times of room, so that no timestamp comes before its
    // packet's decoding timestamp.
    packet.pts = (retiming.m_time(k) + 2) * frameTime;
    packet.dts = (static_cast<std::int64_t>(number) - 2) * frameTime;
    packet.duration = frameTime;
    av_packet_rescale_ts(&packet, timeBase, stream->time_base);
    if (av_write_frame(output.get(), &packet) < 0) {
      return to + ": cannot write packet " + std::to_string(number);
    }
  }
  if (av_write_trailer(output.get()) < 0) {
    return "cannot finish " + to;
  }
  return "";
}

// Every frame's picture, as bytes.
using Pictures = std::vector<std::string>;

std::string PictureBytes(const AVFrame& frame) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const int size = av_image_get_buffer_size(format, frame.width, frame.height, 1);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  av_image_copy_to_buffer(reinterpret_cast<std::uint8_t*>(bytes.data()), size, frame.data,
                          frame.linesize, format, frame.width, frame.height, 1);
  return bytes;
}

class FallbackDecoderTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    av_log_set_level(AV_LOG_QUIET);
    s_scratch = std::make_unique<ScratchDirectory>("zeltra-fallback-decoder-test-");
    for (const Clip& clip : kClips) {
      EncodeCommandRequest request;
      request.m_encode.m_output = s_scratch->File(clip.m_file);
      request.m_encode.m_codecId = clip.m_codecId;
      request.m_frames = kFrames;
      request.m_width = 176;
      request.m_height = 144;
      const Job encoded = EncodeOutput(*PolicyDefault::CreateEncoderPolicy(), request);
      ASSERT_EQ(encoded.m_error, "") << clip.m_codecId;
    }
  }
  static void TearDownTestSuite() { s_scratch.reset(); }

  // Decodes `path` with the clip's two decoders in this order, `request`'s
  // failures injected; the job in `job`. Stops taking frames after
  // `wanted`, as a consumer that fails does.
  static Pictures Decode(const Clip& clip, const std::string& path, DecodeRequest request, Job& job,
                         std::size_t wanted = SIZE_MAX) {
    request.m_input = path;
    CandidateSet candidates;
    candidates.m_candidates = {{kFirst, {avcodec_find_decoder_by_name(clip.m_first)}},
                               {kSecond, {avcodec_find_decoder_by_name(clip.m_second)}}};
    job.m_selection.m_trialOrder = {kFirst, kSecond};
    const boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
    MediaInput input(path, MediaInput::kBestStream);
    FallbackDecoder decoder(input, request, *policy, clip.m_codecId, candidates, job);
    Pictures pictures;
    const FramePtr frame = AllocateFrame();
    while (pictures.size() < wanted && decoder.Next(*frame)) {
      pictures.push_back(PictureBytes(*frame));
      av_frame_unref(frame.get());
    }
    m_restricted = policy->IsImplementationRestricted(clip.m_codecId, kFirst);
    return pictures;
  }

  static DecodeRequest Failing(std::int64_t frame, int threads) {
    DecodeRequest request;
    request.m_threads = threads;
    EXPECT_EQ(request.m_injections.Add(kFirst + "@frame=" + std::to_string(frame)), "");
    return request;
  }

  static std::unique_ptr<ScratchDirectory> s_scratch;
  static bool m_restricted;
};

std::unique_ptr<ScratchDirectory> FallbackDecoderTest::s_scratch;
bool FallbackDecoderTest::m_restricted = false;

TEST_F(FallbackDecoderTest, TheNextDecoderTakesOverAtAnyFrameWithNoFrameLostOrTwice) {
  for (const Clip& clip : kClips) {
    const std::string path = s_scratch->File(clip.m_file);
    Job plain;
    const Pictures expected = Decode(clip, path, DecodeRequest(), plain);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFrames)) << clip.m_codecId;
    for (const int threads : {1, 0}) {
      for (const std::int64_t failing : kFailingFrames) {
        SCOPED_TRACE(std::string(clip.m_codecId) + ", failing at frame " + std::to_string(failing) +
                     ", threads " + std::to_string(threads));
        Job job;
        const Pictures pictures = Decode(clip, path, Failing(failing, threads), job);
        EXPECT_TRUE(pictures == expected) << pictures.size() << " frames";
        ASSERT_EQ(job.m_attempts.size(), 2U);
        EXPECT_EQ(job.m_attempts[0].m_frames, failing);
        EXPECT_TRUE(job.m_attempts[0].m_injected);
        EXPECT_EQ(job.m_attempts[1].m_frames, kFrames - failing);
        EXPECT_TRUE(m_restricted);
        // The decoder that finished served, and each one's frames are listed.
        EXPECT_EQ(job.m_servedBy, kSecond);
        ASSERT_EQ(job.m_served.size(), failing == 0 ? 1U : 2U);
        EXPECT_EQ(job.m_served.back().m_name, kSecond);
        EXPECT_EQ(job.m_served.back().m_first, failing);
        EXPECT_EQ(job.m_served.back().m_frames, kFrames - failing);
        if (failing > 0) {
          EXPECT_EQ(job.m_served[0].m_name, kFirst);
          EXPECT_EQ(job.m_served[0].m_first, 0);
          EXPECT_EQ(job.m_served[0].m_frames, failing);
        }
        if (failing == 0) {
          EXPECT_EQ(job.m_attempts[0].m_outcome, AttemptOutcome::kFailedBeforeFirstOutput);
          EXPECT_TRUE(job.m_switches.empty());
          continue;
        }
        EXPECT_EQ(job.m_attempts[0].m_outcome, AttemptOutcome::kFailedAfterFirstOutput);
        ASSERT_EQ(job.m_switches.size(), 1U);
        EXPECT_EQ(job.m_switches[0].m_frame, failing);
        EXPECT_EQ(job.m_switches[0].m_from, kFirst);
        EXPECT_EQ(job.m_switches[0].m_to, kSecond);
        EXPECT_TRUE(job.m_switches[0].m_injected);
      }
    }
  }
}

// Timestamps that repeat, skip or go backwards in H.264 with B-frames, VP9
// and AV1: without a failure every frame comes out, on one thread and on
// several (the decoder opened again and caught up), and a failure at any
// frame loses none and doubles none.
TEST_F(FallbackDecoderTest, NoFrameIsLostOrTwiceWhateverTheTimestampsDo) {
  for (const Clip& clip : {kClips[0], kClips[1], kClips[2]}) {
    const std::string original = s_scratch->File(clip.m_file);
    Job plain;
    const Pictures expected = Decode(clip, original, DecodeRequest(), plain);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFrames)) << clip.m_codecId;
    for (const Retiming& retiming : kRetimings) {
      const std::string path =
          s_scratch->File(std::string(clip.m_codecId) + "-" + retiming.m_name + ".mkv");
      ASSERT_EQ(CopyRetimed(original, path, retiming), "");
      for (const int threads : {1, 0}) {
        const std::string trace = std::string(clip.m_codecId) + ", " + retiming.m_name +
                                  " timestamps, threads " + std::to_string(threads);
        DecodeRequest request;
        request.m_threads = threads;
        Job whole;
        EXPECT_TRUE(Decode(clip, path, request, whole) == expected) << trace;
        for (const std::int64_t failing : kFailingFrames) {
          SCOPED_TRACE(trace + ", failing at frame " + std::to_string(failing));
          Job job;
          const Pictures pictures = Decode(clip, path, Failing(failing, threads), job);
          EXPECT_TRUE(pictures == expected) << pictures.size() << " frames";
          ASSERT_EQ(job.m_attempts.size(), 2U);
          EXPECT_EQ(job.m_attempts[0].m_frames, failing);
          EXPECT_EQ(job.m_attempts[1].m_frames, kFrames - failing);
        }
      }
    }
  }
}

TEST_F(FallbackDecoderTest, APipeFallsBackMidStream) {
  const Clip& clip = kClips[1];
  Job plain;
  const Pictures expected = Decode(clip, s_scratch->File(clip.m_file), DecodeRequest(), plain);
  const std::string fifo = s_scratch->File("clip.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::ifstream file(s_scratch->File(clip.m_file), std::ios::binary);
    std::ofstream pipe(fifo, std::ios::binary);
    pipe << file.rdbuf();
  });
  Job job;
  const Pictures pictures = Decode(clip, fifo, Failing(17, 0), job);
  writer.join();
  EXPECT_TRUE(pictures == expected) << pictures.size() << " frames";
  ASSERT_EQ(job.m_switches.size(), 1U);
  EXPECT_EQ(job.m_switches[0].m_frame, 17);
}

TEST_F(FallbackDecoderTest, AFallbackBeyondTheBufferFailsWithTheReason) {
  const Clip& clip = kClips[0];
  DecodeRequest request = Failing(kFrames - 1, 1);
  request.m_fallbackBufferBytes = 64;  // less than any group of pictures
  Job job;
  try {
    Decode(clip, s_scratch->File(clip.m_file), request, job);
    ADD_FAILURE() << "decoded without a fallback";
  } catch (const MediaError& error) {
    EXPECT_NE(std::string(error.what())
                  .find("cannot fall back: the packets since the last start "
                        "point outgrew the 64 bytes kept for a fallback"),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(job.m_attempts.size(), 1U);
}

// The serving decoder starts on one thread and is opened again on the
// threads asked for from the kept packets; with none kept it cannot be, so
// it has those threads from its first packet. A decoder with frame threads
// gives its first frame only once each thread has had a packet.
TEST_F(FallbackDecoderTest, WithNoPacketsKeptTheDecoderHasItsThreadsFromTheStart) {
  constexpr int kThreads = 8;
  const Clip& clip = kClips[0];
  for (const std::size_t kept : {DecodeRequest().m_fallbackBufferBytes, std::size_t{0}}) {
    SCOPED_TRACE("fallback buffer " + std::to_string(kept));
    DecodeRequest request;
    request.m_threads = kThreads;
    request.m_fallbackBufferBytes = kept;
    Job job;
    const Pictures pictures = Decode(clip, s_scratch->File(clip.m_file), request, job);
    EXPECT_EQ(pictures.size(), static_cast<std::size_t>(kFrames));
    ASSERT_EQ(job.m_attempts.size(), 1U);
    const std::int64_t fedToFirstFrame = job.m_attempts[0].m_fed;
    if (kept == 0) {
      EXPECT_GE(fedToFirstFrame, kThreads);
    } else {
      EXPECT_LT(fedToFirstFrame, kThreads);
    }
  }
}

// However small the fallback buffer, even smaller than one packet, the
// serving decoder ends up on the threads asked for: the packets from the
// start are kept until it is opened again on them. With none kept it has
// them from its first packet.
TEST_F(FallbackDecoderTest, TheServingDecoderHasItsThreadsWhateverTheBuffer) {
  constexpr int kThreads = 4;
  const Clip& clip = kClips[0];
  Job plain;
  const Pictures expected = Decode(clip, s_scratch->File(clip.m_file), DecodeRequest(), plain);
  for (const std::size_t kept : {DecodeRequest().m_fallbackBufferBytes, std::size_t{1} << 20,
                                 std::size_t{64}, std::size_t{0}}) {
    for (const int threads : {kThreads, 1}) {
      SCOPED_TRACE("fallback buffer " + std::to_string(kept) + ", threads " +
                   std::to_string(threads));
      DecodeRequest request;
      request.m_threads = threads;
      request.m_fallbackBufferBytes = kept;
      Job job;
      const Pictures pictures = Decode(clip, s_scratch->File(clip.m_file), request, job);
      EXPECT_TRUE(pictures == expected) << pictures.size() << " frames";
      ASSERT_EQ(job.m_attempts.size(), 1U);
      EXPECT_EQ(job.m_attempts[0].m_threads, threads);
    }
  }
}

// The bytes of packets let go no longer count against the limit: in a long
// stream whose every group of pictures fits the buffer, but not two of them
// together, the decoder that fails at the last frame of any group hands
// over to the next.
TEST_F(FallbackDecoderTest, PacketsLetGoNoLongerCountAgainstTheBuffer) {
  constexpr std::int64_t kLongFrames = 120;  // ten groups of 12 pictures
  const std::string path = s_scratch->File("long.mp4");
  EncodeCommandRequest encode;
  encode.m_encode.m_output = path;
  encode.m_encode.m_codecId = "h264";
  encode.m_frames = kLongFrames;
  encode.m_width = 176;
  encode.m_height = 144;
  ASSERT_EQ(EncodeOutput(*PolicyDefault::CreateEncoderPolicy(), encode).m_error, "");

  std::vector<std::size_t> groups;  // the bytes of each group
  {
    MediaInput input(path, MediaInput::kBestStream);
    const PacketPtr packet = AllocatePacket();
    while (input.ReadPacket(*packet)) {
      if ((packet->flags & AV_PKT_FLAG_KEY) != 0 || groups.empty()) {
        groups.push_back(0);
      }
      groups.back() += static_cast<std::size_t>(packet->size);
      av_packet_unref(packet.get());
    }
  }
  ASSERT_EQ(groups.size(), 10U);
  // Room for the largest group and the packets read ahead into the next.
  std::size_t largestPair = 0;
  for (std::size_t index = 0; index + 1 < groups.size(); ++index) {
    largestPair = std::max(largestPair, groups[index] + groups[index + 1]);
  }
  const std::size_t limit = largestPair - 1;
  ASSERT_GT(limit, *std::max_element(groups.begin(), groups.end()));

  const Clip& clip = kClips[0];
  Job plain;
  const Pictures expected = Decode(clip, path, DecodeRequest(), plain);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kLongFrames));
  for (std::int64_t failing = 11; failing < kLongFrames; failing += 12) {
    SCOPED_TRACE("failing at frame " + std::to_string(failing));
    DecodeRequest request = Failing(failing, 1);
    request.m_fallbackBufferBytes = limit;
    Job job;
    const Pictures pictures = Decode(clip, path, request, job);
    EXPECT_TRUE(pictures == expected) << pictures.size() << " frames";
    ASSERT_EQ(job.m_switches.size(), 1U);
    EXPECT_EQ(job.m_switches[0].m_to, kSecond);
    EXPECT_LE(job.m_peakKeptBytes, limit);
  }
}

// As the one-thread trial opens, the serving decoder is opened on the
// threads asked for beside it and takes over once it has caught up: the
// frames are those of a plain decode, the first came from the trial, and
// the attempt has the threads of the decoder that finished. A failure of
// that decoder, at its open or while it catches up, leaves the trial
// serving on one thread. A failure of the trial, at its open (before that
// decoder started), at frame 0 or at frame 1 (while it catches up), is the
// next candidate's turn, which starts on one thread again or, after the
// first frame, has the threads asked for from its open.
TEST_F(FallbackDecoderTest, TheThreadedDecoderTakesOverFromTheTrialOnceCaughtUp) {
  struct Case {
    const char* m_injection;  // after the first candidate's name, or empty
    bool m_threaded;          // the decoder on more threads finishes
    std::size_t m_attempts;
  };
  constexpr Case kCases[] = {
      {"", true, 1},      {"@open:threaded", false, 1}, {"@frame=0:threaded", false, 1},
      {"@open", true, 2}, {"@frame=0", true, 2},        {"@frame=1", true, 2},
  };
  for (const Clip& clip : {kClips[0], kClips[1], kClips[2]}) {
    const std::string path = s_scratch->File(clip.m_file);
    DecodeRequest oneThread;
    oneThread.m_threads = 1;
    Job plain;
    const Pictures expected = Decode(clip, path, oneThread, plain);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFrames)) << clip.m_codecId;
    for (const int threads : {4, 0}) {
      for (const Case& test : kCases) {
        SCOPED_TRACE(std::string(clip.m_codecId) + ", threads " + std::to_string(threads) + ", " +
                     (*test.m_injection == '\0' ? "no failure" : test.m_injection));
        DecodeRequest request;
        request.m_threads = threads;
        if (*test.m_injection != '\0') {
          ASSERT_EQ(request.m_injections.Add(kFirst + test.m_injection), "");
        }
        Job job;
        const Pictures pictures = Decode(clip, path, request, job);
        EXPECT_TRUE(pictures == expected) << pictures.size() << " frames";
        ASSERT_EQ(job.m_attempts.size(), test.m_attempts);
        const Attempt& last = job.m_attempts.back();
        EXPECT_EQ(last.m_outcome, AttemptOutcome::kServed);
        EXPECT_EQ(last.m_frames,
                  test.m_attempts == 1 ? kFrames : kFrames - job.m_attempts[0].m_frames);
        // The first frame came from the trial on one thread, after fewer
        // packets than four frame threads would have taken.
        if (job.m_switches.empty()) {
          EXPECT_LT(last.m_fed, 4);
        }
        if (!test.m_threaded) {
          EXPECT_EQ(last.m_threads, 1);
        } else if (threads == 4) {
          EXPECT_EQ(last.m_threads, 4);
        } else {
          EXPECT_NE(last.m_threads, 1);
        }
      }
    }
  }
}

// Reading ahead for a second decoder leaves the packets for the decoder fed
// from the feed, in order, and its place where it was.
TEST_F(FallbackDecoderTest, PacketsReadAheadAreFedInTurn) {
  const std::string path = s_scratch->File(kClips[0].m_file);
  std::vector<std::string> packets;
  {
    MediaInput input(path, MediaInput::kBestStream);
    const PacketPtr packet = AllocatePacket();
    while (input.ReadPacket(*packet)) {
      packets.emplace_back(reinterpret_cast<const char*>(packet->data),
                           static_cast<std::size_t>(packet->size));
      av_packet_unref(packet.get());
    }
  }
  ASSERT_EQ(packets.size(), static_cast<std::size_t>(kFrames));
  const auto bytes = [](const AVPacket& packet) {
    return std::string(reinterpret_cast<const char*>(packet.data),
                       static_cast<std::size_t>(packet.size));
  };
  MediaInput input(path, MediaInput::kBestStream);
  PacketFeed feed(input);
  const PacketPtr packet = AllocatePacket();
  // Not holding: nothing is read ahead.
  EXPECT_EQ(feed.Peek(0, *packet), PacketFeed::Peeked::kGone);
  feed.Hold();
  ASSERT_TRUE(feed.Next(*packet));
  av_packet_unref(packet.get());
  // Only the next packet to read can be read ahead; a kept one is given.
  EXPECT_EQ(feed.Peek(2, *packet), PacketFeed::Peeked::kGone);
  for (std::uint64_t number = 0; number < 10; ++number) {
    ASSERT_EQ(feed.Peek(number, *packet), PacketFeed::Peeked::kPacket) << number;
    EXPECT_EQ(bytes(*packet), packets[number]) << number;
    av_packet_unref(packet.get());
  }
  EXPECT_EQ(feed.Position(), 1U);
  for (std::size_t number = 1; number < packets.size(); ++number) {
    ASSERT_TRUE(feed.Next(*packet)) << number;
    EXPECT_EQ(bytes(*packet), packets[number]) << number;
    av_packet_unref(packet.get());
  }
  EXPECT_EQ(feed.Peek(packets.size(), *packet), PacketFeed::Peeked::kEnd);
  EXPECT_FALSE(feed.Next(*packet));
  // Every packet is still there for a restart.
  feed.Restart();
  ASSERT_TRUE(feed.Next(*packet));
  EXPECT_EQ(bytes(*packet), packets[0]);
  av_packet_unref(packet.get());
}

TEST_F(FallbackDecoderTest, AFailureAtOpenIsTheNextCandidatesTurn) {
  const Clip& clip = kClips[2];
  DecodeRequest request;
  ASSERT_EQ(request.m_injections.Add(kFirst + "@open"), "");
  Job job;
  const Pictures pictures = Decode(clip, s_scratch->File(clip.m_file), request, job);
  EXPECT_EQ(pictures.size(), static_cast<std::size_t>(kFrames));
  ASSERT_EQ(job.m_attempts.size(), 2U);
  EXPECT_EQ(job.m_attempts[0].m_outcome, AttemptOutcome::kFailedToOpen);
  EXPECT_EQ(job.m_attempts[0].m_reason, "injected failure at open");
  EXPECT_EQ(job.m_servedBy, kSecond);
}

// A frame writer that fails stops taking frames in the middle of the
// stream: the attempt that served still gets its time, which covers its
// open and its first frame.
TEST_F(FallbackDecoderTest, AnAttemptWhoseFramesStopBeingTakenIsTimed) {
  const Clip& clip = kClips[1];
  Job job;
  Decode(clip, s_scratch->File(clip.m_file), DecodeRequest(), job, 3);
  ASSERT_EQ(job.m_attempts.size(), 1U);
  const Attempt& attempt = job.m_attempts[0];
  EXPECT_EQ(attempt.m_outcome, AttemptOutcome::kServed);
  EXPECT_EQ(attempt.m_frames, 3);
  EXPECT_GT(attempt.m_firstOutputMs, 0);
  EXPECT_GE(attempt.m_ms, attempt.m_openMs + attempt.m_firstOutputMs);
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

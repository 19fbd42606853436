// Decoders in worker processes: a worker that crashes, aborts, exits,
// hangs or spins at any frame fails its attempt with what happened, and the
// next decoder takes over with no frame lost or twice; a slow one is not cut
// off, also with every core busy; one beyond its memory fails as out of
// memory; a hundred crashes leave no process and no descriptor behind.
// The program's main forks the zygote before anything else, as the media
// host's does.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <core/ScratchDirectory.h>
#include <proc/PolicyDefault.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include "EncodeCommand.h"
#include "FallbackDecoder.h"
#include "MediaInput.h"
#include "WorkerProcesses.h"
#include "WorkerZygote.h"

namespace Zeltra {
namespace MediaHost {
namespace {

using Core::ScratchDirectory;
using Proc::PolicyDefault;

constexpr std::int64_t kFrames = 30;  // keyframes at 0, 12 and 24
const std::string kFirst = "decoder.first";
const std::string kSecond = "decoder.second";

using Pictures = std::vector<std::string>;

std::string PictureBytes(const AVFrame& frame) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const int size = av_image_get_buffer_size(format, frame.width, frame.height, 1);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  av_image_copy_to_buffer(reinterpret_cast<std::uint8_t*>(bytes.data()), size, frame.data,
                          frame.linesize, format, frame.width, frame.height, 1);
  return bytes;
}

class WorkerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    av_log_set_level(AV_LOG_QUIET);
    s_scratch = std::make_unique<ScratchDirectory>("zeltra-worker-test-");
    EncodeCommandRequest request;
    request.m_encode.m_output = s_scratch->File("clip.webm");
    request.m_encode.m_codecId = "vp9";
    request.m_frames = kFrames;
    request.m_width = 176;
    request.m_height = 144;
    const Job encoded = EncodeOutput(*PolicyDefault::CreateEncoderPolicy(), request);
    ASSERT_EQ(encoded.m_error, "");
  }
  static void TearDownTestSuite() { s_scratch.reset(); }

  // Decodes the clip with FFmpeg's VP9 decoder, then libvpx's, both in
  // workers; the first `most` frames only, when given, as a consumer that
  // stops early takes them.
  static Pictures Decode(DecodeRequest request, Job& job, std::size_t most = SIZE_MAX) {
    request.m_input = s_scratch->File("clip.webm");
    request.m_isolation = Isolation::kAll;
    CandidateSet candidates;
    candidates.m_candidates = {{kFirst, {avcodec_find_decoder_by_name("vp9")}},
                               {kSecond, {avcodec_find_decoder_by_name("libvpx-vp9")}}};
    job.m_selection.m_trialOrder = {kFirst, kSecond};
    const boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
    MediaInput input(request.m_input, MediaInput::kBestStream);
    FallbackDecoder decoder(input, request, *policy, "vp9", candidates, job);
    Pictures pictures;
    const FramePtr frame = AllocateFrame();
    while (pictures.size() < most && decoder.Next(*frame)) {
      pictures.push_back(PictureBytes(*frame));
      av_frame_unref(frame.get());
    }
    return pictures;
  }

  static DecodeRequest Injecting(const std::string& where) {
    DecodeRequest request;
    // Well above what an exchange takes on a busy machine.
    request.m_watchdogMs = 1000;
    EXPECT_EQ(request.m_injections.Add(kFirst + "@" + where), "");
    return request;
  }

  static const Pictures& Expected() {
    static const Pictures expected = [] {
      Job job;
      return Decode(DecodeRequest(), job);
    }();
    return expected;
  }

  static std::unique_ptr<ScratchDirectory> s_scratch;
};

std::unique_ptr<ScratchDirectory> WorkerTest::s_scratch;

TEST_F(WorkerTest, AWorkerThatDiesOrHangsIsAFailedAttemptAndTheNextTakesOver) {
  ASSERT_EQ(Expected().size(), static_cast<std::size_t>(kFrames));
  struct Case {
    const char* m_how;
    WorkerEnd m_end;
    const char* m_reason;  // how it begins
  };
  const Case kTestCases[] = {
      {"crash", WorkerEnd::kSignal, "crashed: SIGSEGV at "},
      {"abort", WorkerEnd::kSignal, "crashed: SIGABRT at "},
      {"exit", WorkerEnd::kExited, "exited with status 3 at "},
      {"hang", WorkerEnd::kWatchdog, "hung: "},
      {"spin", WorkerEnd::kWatchdog, "hung: "},
  };
  for (const Case& test : kTestCases) {
    for (const std::int64_t failing :
         {std::int64_t{-1}, std::int64_t{0}, std::int64_t{11}, std::int64_t{12}, kFrames - 1}) {
      const std::string where =
          failing < 0 ? std::string("open") : "frame=" + std::to_string(failing);
      SCOPED_TRACE(std::string(test.m_how) + " at " + where);
      Job job;
      const Pictures pictures = Decode(Injecting(where + ":" + test.m_how), job);
      EXPECT_TRUE(pictures == Expected()) << pictures.size() << " frames";
      ASSERT_EQ(job.m_attempts.size(), 2U);
      const Attempt& failed = job.m_attempts[0];
      EXPECT_TRUE(failed.m_injected);
      EXPECT_TRUE(failed.m_worker.m_isolated);
      EXPECT_EQ(failed.m_worker.m_end, test.m_end);
      EXPECT_EQ(failed.m_reason.rfind(test.m_reason, 0), 0U) << failed.m_reason;
      EXPECT_EQ(failed.m_frames, std::max<std::int64_t>(failing, 0));
      if (test.m_end == WorkerEnd::kWatchdog) {
        // The floor, or more after a frame that a busy machine made slow.
        EXPECT_GE(failed.m_worker.m_deadlineMs, 1000);
        const std::string deadline =
            std::to_string(static_cast<long long>(std::llround(failed.m_worker.m_deadlineMs)));
        EXPECT_NE(
            failed.m_reason.find(failing < 0 ? "no answer to the open for " + deadline + " ms"
                                             : "no frame for " + deadline + " ms after packet "),
            std::string::npos)
            << failed.m_reason;
      } else {
        EXPECT_NE(failed.m_reason.find(failing < 0 ? "at open" : "at frame " + where.substr(6)),
                  std::string::npos)
            << failed.m_reason;
      }
      // The one that took over ran in a worker too, which exited as asked.
      EXPECT_EQ(job.m_attempts[1].m_outcome, AttemptOutcome::kServed);
      EXPECT_EQ(job.m_attempts[1].m_worker.m_end, WorkerEnd::kExited);
      EXPECT_EQ(job.m_attempts[1].m_worker.m_status, 0);
    }
  }
}

TEST_F(WorkerTest, ASlowButSteadyWorkerIsNotCutOffWithEveryCoreBusy) {
  std::atomic<bool> done{false};
  std::vector<std::thread> load;
  for (unsigned core = 0; core < std::max(2U, std::thread::hardware_concurrency()); ++core) {
    load.emplace_back([&done] {
      for (volatile unsigned turn = 0; !done; turn = turn + 1) {
      }
    });
  }
  DecodeRequest request = Injecting("frame=20:slow=40");
  Job job;
  const Pictures pictures = Decode(request, job);
  done = true;
  for (std::thread& thread : load) {
    thread.join();
  }
  EXPECT_TRUE(pictures == Expected()) << pictures.size() << " frames";
  ASSERT_EQ(job.m_attempts.size(), 1U);
  EXPECT_EQ(job.m_attempts[0].m_outcome, AttemptOutcome::kServed);
  EXPECT_EQ(job.m_attempts[0].m_worker.m_end, WorkerEnd::kExited);
  // Ten frames, each 40 ms late.
  EXPECT_GE(job.m_attempts[0].m_ms, 400);
}

// The decoder on the threads asked for runs in a second worker beside the
// one-thread trial's and takes over once caught up, as in process: the
// frames are those of a plain decode, the first came from the trial, and
// the attempt has the threads of the decoder that finished. Its failure at
// its open or while it catches up leaves the trial serving on one thread;
// the trial's failure at frame 0 or 1 is the next candidate's turn. No
// worker is left behind.
TEST_F(WorkerTest, TheThreadedDecoderInAWorkerBesideTheTrialTakesOverOnceCaughtUp) {
  struct Case {
    const char* m_injection;  // after the first decoder's name, or empty
    bool m_threaded;          // the decoder on more threads finishes
    std::size_t m_attempts;
  };
  constexpr Case kCases[] = {
      {"", true, 1},         {"@open:threaded", false, 1}, {"@frame=0:threaded", false, 1},
      {"@frame=0", true, 2}, {"@frame=1", true, 2},
  };
  ASSERT_EQ(Expected().size(), static_cast<std::size_t>(kFrames));
  for (const int threads : {4, 0}) {
    for (const Case& test : kCases) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", " +
                   (*test.m_injection == '\0' ? "no failure" : test.m_injection));
      DecodeRequest request;
      request.m_threads = threads;
      if (*test.m_injection != '\0') {
        ASSERT_EQ(request.m_injections.Add(kFirst + test.m_injection), "");
      }
      Job job;
      const Pictures pictures = Decode(request, job);
      EXPECT_TRUE(pictures == Expected()) << pictures.size() << " frames";
      ASSERT_EQ(job.m_attempts.size(), test.m_attempts);
      const Attempt& last = job.m_attempts.back();
      EXPECT_EQ(last.m_outcome, AttemptOutcome::kServed);
      EXPECT_EQ(last.m_worker.m_end, WorkerEnd::kExited);
      if (job.m_switches.empty()) {
        EXPECT_LT(last.m_fed, 4);  // the first frame came from the trial
      }
      if (!test.m_threaded) {
        EXPECT_EQ(last.m_threads, 1);
      } else if (threads == 4) {
        EXPECT_EQ(last.m_threads, 4);
      } else {
        EXPECT_NE(last.m_threads, 1);
      }
      EXPECT_EQ(LiveWorkers(), 0);
    }
  }
}

TEST_F(WorkerTest, AConsumerThatStopsEarlyClosesTheWorkerWithFramesOnTheirWay) {
  // The worker decodes ahead: frames are on their way when the host closes
  // it, before the decoder on more threads took over (2), after (20), and
  // on one thread (no decoder beside the trial).
  struct Case {
    std::size_t m_frames;
    int m_threads;
  };
  constexpr Case kCases[] = {{2, 0}, {20, 0}, {20, 1}};
  for (const Case& test : kCases) {
    SCOPED_TRACE(std::to_string(test.m_frames) + " frames on " + std::to_string(test.m_threads) +
                 " threads");
    DecodeRequest request;
    request.m_threads = test.m_threads;
    Job job;
    const Pictures pictures = Decode(request, job, test.m_frames);
    ASSERT_EQ(pictures.size(), test.m_frames);
    EXPECT_TRUE(std::equal(pictures.begin(), pictures.end(), Expected().begin()));
    ASSERT_FALSE(job.m_attempts.empty());
    const Attempt& last = job.m_attempts.back();
    EXPECT_EQ(last.m_reason, "");
    EXPECT_EQ(last.m_worker.m_end, WorkerEnd::kExited);
    EXPECT_EQ(last.m_worker.m_status, 0);
    EXPECT_EQ(WorkerProcesses(), 0U);
  }
}

TEST_F(WorkerTest, AWorkerBeyondItsMemoryFailsAsOutOfMemory) {
  if (!CanBoundWorkerMemory()) {
    GTEST_SKIP() << "a sanitizer's shadow memory leaves no address space to bound";
  }
  DecodeRequest request;
  // Too little to decode a frame in, whether the open still fits or not.
  request.m_workerMemoryMiB = 16;
  Job job;
  EXPECT_THROW(Decode(request, job), MediaError);
  ASSERT_EQ(job.m_attempts.size(), 2U);
  for (const Attempt& attempt : job.m_attempts) {
    EXPECT_EQ(attempt.m_reason.rfind("out of memory at ", 0), 0U) << attempt.m_reason;
    EXPECT_NE(attempt.m_reason.find("(the worker's limit is 16 MiB, --worker-memory)"),
              std::string::npos)
        << attempt.m_reason;
    EXPECT_NE(attempt.m_outcome, AttemptOutcome::kServed);
    EXPECT_EQ(attempt.m_frames, 0);
  }
}

TEST_F(WorkerTest, AHundredCrashesLeaveNoProcessAndNoDescriptorBehind) {
  ASSERT_EQ(Expected().size(), static_cast<std::size_t>(kFrames));
  const int descriptors = OpenDescriptors();
  for (int run = 0; run < 100; ++run) {
    Job job;
    const Pictures pictures =
        Decode(Injecting("frame=" + std::to_string(run % kFrames) + ":crash"), job);
    ASSERT_TRUE(pictures == Expected()) << "run " << run;
    ASSERT_EQ(job.m_attempts[0].m_worker.m_signal, "SIGSEGV") << "run " << run;
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(LiveWorkers(), 0);
  EXPECT_EQ(WorkerProcesses(), 0U);
  EXPECT_EQ(ChildrenOf(getpid()).size(), 1U);  // the zygote
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

int main(int argc, char** argv) {
  Zeltra::MediaHost::StartWorkerZygote();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

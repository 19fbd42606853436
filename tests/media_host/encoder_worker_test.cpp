// Encoders in worker processes: the output is the in-process encoder's byte
// for byte; a worker that crashes, aborts, exits, hangs or spins at its
// open or before its first packet hands over to the next encoder from the
// first frame, and after its first packet the encoding starts again with
// the next, the output the next encoder's alone; a slow one is not cut
// off, also with every core busy; one beyond its memory fails as out of
// memory; a hundred crashes leave no process, descriptor or mapping behind.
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
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <core/ScratchDirectory.h>
#include <proc/PolicyDefault.h>

extern "C" {
#include <libavutil/log.h>
}

#include "EncodeCommand.h"
#include "WorkerProcesses.h"
#include "WorkerZygote.h"

namespace Zeltra {
namespace MediaHost {
namespace {

using Core::ScratchDirectory;
using Proc::PolicyDefault;

// Several tests lean on this count: injected frame numbers must stay below it, and the slow test
// gets its ten late frames from 60 - 50.
constexpr std::int64_t kFrames = 60;
const std::string kFirst = "encoder.ffmpeg";
const std::string kSecond = "encoder.libxvid.mpeg4";

// A file that cannot be opened gives an empty string, so two missing files would compare equal.
// That is why tests assert that the expected bytes are not empty.
std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The mappings of this process of the frame pools' memfds.
int PoolMappings() {
  // Each mapped region is one line of this file, and a memfd's name appears in its path, so a pool
  // mapped twice counts twice.
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) {
    count += line.find("zeltra-encoder-frames") != std::string::npos ? 1 : 0;
  }
  return count;
}

// The scratch directory is shared by the whole suite, because Expected() encodes once and later
// tests reuse its result. Tests may overwrite each other's "out.mp4", so each must read its output
// before encoding again.
class EncoderWorkerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    av_log_set_level(AV_LOG_QUIET);
    s_scratch = std::make_unique<ScratchDirectory>("zeltra-encoder-worker-test-");
  }
  static void TearDownTestSuite() { s_scratch.reset(); }

  // FFmpeg's MPEG-4 encoder, then libxvid's, from the test pattern into
  // `file`.
  static Job Encode(EncodeCommandRequest request, const std::string& file,
                    const std::vector<std::string>& names = {kFirst, kSecond}) {
    request.m_encode.m_output = s_scratch->File(file);
    // Only an empty codec id gets the default, so a test can still ask for "h264".
    if (request.m_encode.m_codecId.empty()) {
      request.m_encode.m_codecId = "mpeg4";
    }
    request.m_frames = kFrames;
    request.m_width = 176;
    request.m_height = 144;
    // Holds `names` by reference, so it must not be used after this call returns. The candidates
    // keep the order of `names`, which puts the encoder made to fail first.
    const CandidateFinder find = [&names](CodecKind, const std::string& codecId) {
      CandidateSet set;
      for (const std::string& name : names) {
        // Any name other than kFirst means libxvid, whatever the codec id, so an h264 request
        // should offer kFirst alone.
        const char* codec = name == kFirst ? (codecId == "h264" ? "libx264" : "mpeg4") : "libxvid";
        set.m_candidates.push_back({name, {avcodec_find_encoder_by_name(codec)}});
      }
      return set;
    };
    // A policy is created for each call, so one job's failure does not change which encoder the
    // next job tries first. The hundred crashes depend on that.
    return EncodeOutput(*PolicyDefault::CreateEncoderPolicy(), request, find);
  }

  // Aims the fault at kFirst only, so the fallback runs undisturbed: "frame=30:crash" becomes
  // "encoder.ffmpeg@frame=30:crash". The isolation stays at its default, under which the tests
  // expect kFirst in a worker and kSecond in the host.
  static EncodeCommandRequest Injecting(const std::string& where) {
    EncodeCommandRequest request;
    // Well above what an exchange takes on a busy machine.
    request.m_encode.m_watchdogMs = 1000;
    // Add() returns an error text, empty when the injection was accepted. EXPECT is used because
    // ASSERT cannot return from a function that has a value to return.
    EXPECT_EQ(request.m_encode.m_injections.Add(kFirst + "@" + where), "");
    return request;
  }

  // What libxvid writes alone.
  static const std::string& Expected() {
    // The encode runs at the first call and its bytes are kept for the later ones. If it fails,
    // only that first caller reports the error, and the others see what was cached.
    static const std::string expected = [] {
      const Job job = Encode(EncodeCommandRequest(), "alone.mp4", {kSecond});
      EXPECT_EQ(job.m_error, "");
      return FileBytes(s_scratch->File("alone.mp4"));
    }();
    return expected;
  }

  static std::unique_ptr<ScratchDirectory> s_scratch;
};

std::unique_ptr<ScratchDirectory> EncoderWorkerTest::s_scratch;

TEST_F(EncoderWorkerTest, AnIsolatedEncoderWritesWhatTheEncoderInTheHostWrites) {
  struct Case {
    const char* m_codecId;
    bool m_multipass;
  };
  const Case kTestCases[] = {{"mpeg4", false}, {"mpeg4", true}, {"h264", false}, {"h264", true}};
  for (const Case& test : kTestCases) {
    SCOPED_TRACE(std::string(test.m_codecId) + (test.m_multipass ? ", two passes" : ""));
    std::string outputs[2];
    for (const Isolation isolation : {Isolation::kNone, Isolation::kAll}) {
      EncodeCommandRequest request;
      request.m_encode.m_codecId = test.m_codecId;
      request.m_encode.m_multipass = test.m_multipass;
      request.m_encode.m_isolation = isolation;
      const bool isolated = isolation == Isolation::kAll;
      // With a single candidate, a failing worker cannot be hidden by a fallback that happens to
      // write a good file.
      const Job job = Encode(request, isolated ? "isolated.mp4" : "in-process.mp4", {kFirst});
      ASSERT_EQ(job.m_error, "");
      ASSERT_EQ(job.m_attempts.size(), 1U);
      EXPECT_EQ(job.m_attempts[0].m_worker.m_isolated, isolated);
      EXPECT_EQ(job.m_frames, kFrames);
      EXPECT_EQ(job.m_passes.size(), test.m_multipass ? 2U : 1U);
      if (test.m_multipass) {
        EXPECT_GT(job.m_passes[0].m_statsBytes, 0U);
      }
      outputs[isolated ? 1 : 0] =
          FileBytes(s_scratch->File(isolated ? "isolated.mp4" : "in-process.mp4"));
    }
    EXPECT_FALSE(outputs[0].empty());
    // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not the binary
    // contents.
    EXPECT_TRUE(outputs[0] == outputs[1]) << outputs[0].size() << " and " << outputs[1].size();
  }
}

TEST_F(EncoderWorkerTest, AWorkerThatDiesOrHangsFailsItsAttemptAndTheNextEncodesEveryFrame) {
  ASSERT_FALSE(Expected().empty());
  // For a crash or an exit, m_reason is followed directly by the text of the place, so its
  // trailing space matters: "crashed: SIGSEGV " and "at frame 30" make the whole reason.
  struct How {
    const char* m_how;
    WorkerEnd m_end;
    const char* m_reason;  // how it begins
  };
  const How kHows[] = {
      {"crash", WorkerEnd::kSignal, "crashed: SIGSEGV "},
      {"abort", WorkerEnd::kSignal, "crashed: SIGABRT "},
      {"exit", WorkerEnd::kExited, "exited with status 3 "},
      {"hang", WorkerEnd::kWatchdog, "hung: "},
      {"spin", WorkerEnd::kWatchdog, "hung: "},
  };
  struct Where {
    const char* m_where;
    AttemptOutcome m_outcome;
    const char* m_text;  // of the reason, after a crash or an exit
  };
  // With two B-frames the first packet comes after frame 1.
  const Where kWheres[] = {
      {"open", AttemptOutcome::kFailedToOpen, "at open"},
      {"frame=0", AttemptOutcome::kFailedBeforeFirstOutput, "at frame 0"},
      {"frame=1", AttemptOutcome::kFailedBeforeFirstOutput, "at frame 1"},
      {"frame=30", AttemptOutcome::kFailedAfterFirstOutput, "at frame 30"},
  };
  for (const How& how : kHows) {
    for (const Where& where : kWheres) {
      SCOPED_TRACE(std::string(how.m_how) + " at " + where.m_where);
      const Job job = Encode(Injecting(std::string(where.m_where) + ":" + how.m_how), "out.mp4");
      ASSERT_EQ(job.m_error, "");
      // Equality with libxvid's own file shows that no packet of the failed encoder stayed in the
      // output, even after a failure at frame 30.
      EXPECT_TRUE(FileBytes(s_scratch->File("out.mp4")) == Expected());
      EXPECT_EQ(job.m_servedBy, kSecond);
      EXPECT_EQ(job.m_frames, kFrames);
      ASSERT_EQ(job.m_attempts.size(), 2U);
      const Attempt& failed = job.m_attempts[0];
      EXPECT_EQ(failed.m_outcome, where.m_outcome);
      EXPECT_TRUE(failed.m_injected);
      EXPECT_TRUE(failed.m_worker.m_isolated);
      EXPECT_EQ(failed.m_worker.m_end, how.m_end);
      // rfind() from position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(failed.m_reason.rfind(how.m_reason, 0), 0U) << failed.m_reason;
      if (how.m_end == WorkerEnd::kWatchdog) {
        // The deadline applied may be longer than the 1000 ms asked for, so the expected text is
        // built from the reported value, rounded to whole milliseconds.
        EXPECT_GE(failed.m_worker.m_deadlineMs, 1000);
        const std::string deadline =
            std::to_string(static_cast<long long>(std::llround(failed.m_worker.m_deadlineMs)));
        // "at frame N": after frame N, the frames taken so far.
        const std::string frame = std::string(where.m_text).substr(3);
        // Dropping "at " from "at frame 30" gives "hung: no packet for 1000 ms after frame 30"
        // when the deadline is 1000 ms.
        EXPECT_EQ(failed.m_reason, where.m_outcome == AttemptOutcome::kFailedToOpen
                                       ? "hung: no answer to the open for " + deadline + " ms"
                                       : "hung: no packet for " + deadline + " ms after " + frame);
      } else {
        EXPECT_EQ(failed.m_reason, how.m_reason + std::string(where.m_text));
      }
      // Before the first packet there is no output to discard, so the handover is not listed as a
      // restart. At frame 30, frames 0 to 29 had been taken, hence the 30 below.
      const bool restarted = where.m_outcome == AttemptOutcome::kFailedAfterFirstOutput;
      ASSERT_EQ(job.m_restarts.size(), restarted ? 1U : 0U);
      if (restarted) {
        EXPECT_EQ(job.m_restarts[0].m_frames, 30);
        EXPECT_EQ(job.m_restarts[0].m_to, kSecond);
      }
      EXPECT_EQ(job.m_attempts[1].m_outcome, AttemptOutcome::kServed);
      EXPECT_FALSE(job.m_attempts[1].m_worker.m_isolated);
    }
  }
}

TEST_F(EncoderWorkerTest, ASlowButSteadyWorkerIsNotCutOffWithEveryCoreBusy) {
  const Job alone = Encode(EncodeCommandRequest(), "alone-first.mp4", {kFirst});
  ASSERT_EQ(alone.m_error, "");
  std::atomic<bool> done{false};
  std::vector<std::thread> load;
  // hardware_concurrency() may return 0 when the number is unknown, so at least two threads spin.
  for (unsigned core = 0; core < std::max(2U, std::thread::hardware_concurrency()); ++core) {
    load.emplace_back([&done] {
      for (volatile unsigned turn = 0; !done; turn = turn + 1) {
      }
    });
  }
  const Job job = Encode(Injecting("frame=50:slow=40"), "slow.mp4");
  // The threads must be stopped and joined before the first ASSERT: a failed one returns at once,
  // and destroying a joinable std::thread terminates the program.
  done = true;
  for (std::thread& thread : load) {
    thread.join();
  }
  ASSERT_EQ(job.m_error, "");
  ASSERT_EQ(job.m_attempts.size(), 1U);
  EXPECT_EQ(job.m_attempts[0].m_outcome, AttemptOutcome::kServed);
  EXPECT_EQ(job.m_attempts[0].m_worker.m_end, WorkerEnd::kExited);
  EXPECT_EQ(job.m_attempts[0].m_worker.m_status, 0);
  EXPECT_TRUE(FileBytes(s_scratch->File("slow.mp4")) ==
              FileBytes(s_scratch->File("alone-first.mp4")));
  // Ten frames, each 40 ms late.
  EXPECT_GE(job.m_passes.at(0).m_ms, 400);
}

TEST_F(EncoderWorkerTest, AWorkerBeyondItsMemoryFailsAsOutOfMemory) {
  if (!CanBoundWorkerMemory()) {
    GTEST_SKIP() << "a sanitizer's shadow memory leaves no address space to bound";
  }
  EncodeCommandRequest request;
  // Nothing is injected here, so isolation is asked for explicitly to put the encoder in a worker,
  // where the memory limit applies.
  request.m_encode.m_isolation = Isolation::kAll;
  request.m_encode.m_workerMemoryMiB = 16;
  const Job job = Encode(request, "out.mp4", {kFirst});
  EXPECT_NE(job.m_error, "");
  ASSERT_EQ(job.m_attempts.size(), 1U);
  const Attempt& attempt = job.m_attempts[0];
  // Only the start is fixed, since the allocation that fails first may come at different points of
  // the encoding.
  EXPECT_EQ(attempt.m_reason.rfind("out of memory at ", 0), 0U) << attempt.m_reason;
  EXPECT_NE(attempt.m_reason.find("(the worker's limit is 16 MiB, --worker-memory)"),
            std::string::npos)
      << attempt.m_reason;
  EXPECT_NE(attempt.m_outcome, AttemptOutcome::kServed);
}

TEST_F(EncoderWorkerTest, AHundredCrashesLeaveNoProcessDescriptorOrMappingBehind) {
  // Besides checking the reference, this runs its encode before the descriptors are counted, so
  // anything that encode leaves open belongs to the baseline.
  ASSERT_FALSE(Expected().empty());
  const int descriptors = OpenDescriptors();
  for (int run = 0; run < 100; ++run) {
    // The crash moves through frames 0 to 59 and then 0 to 39, covering workers that die before
    // their first packet as well as after it.
    const Job job =
        Encode(Injecting("frame=" + std::to_string(run % kFrames) + ":crash"), "out.mp4");
    ASSERT_EQ(job.m_error, "") << "run " << run;
    ASSERT_TRUE(FileBytes(s_scratch->File("out.mp4")) == Expected()) << "run " << run;
    ASSERT_EQ(job.m_attempts[0].m_worker.m_signal, "SIGSEGV") << "run " << run;
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(PoolMappings(), 0);
  EXPECT_EQ(LiveWorkers(), 0);
  EXPECT_EQ(WorkerProcesses(), 0U);
  EXPECT_EQ(ChildrenOf(getpid()).size(), 1U);  // the zygote
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

int main(int argc, char** argv) {
  // A fork copies only the calling thread, and locks held by others would stay locked in the
  // child, so this must come before anything that may start threads.
  Zeltra::MediaHost::StartWorkerZygote();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

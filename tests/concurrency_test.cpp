// One policy shared between threads: const calls running side by side, and
// references taken and dropped on many threads at once. Meant to run under
// ThreadSanitizer as well, which reports any unsynchronised access.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <conf/KnownFormatNames.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::PolicyDefault;
using V = IFormatCodecVideo;

constexpr int kThreads = 8;

// Starts `body(index)` on kThreads threads at once and joins them.
template <class Body>
void RunTogether(Body body) {
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int index = 0; index < kThreads; ++index) {
    threads.emplace_back([&, index] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
        std::this_thread::yield();
      }
      body(index);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
}

// What every const query answers on one policy, gathered in one value.
struct Answers {
  Names sorted;
  Names filtered;
  Names encoderFiltered;
  Names order;
  Names customOrder;
  Proc::ImplementationSet switchedOff;
  std::string exclusive;
  bool disabled = false;
  bool restricted = false;
  std::string serialized;

  bool operator==(const Answers& other) const {
    return sorted == other.sorted && filtered == other.filtered &&
           encoderFiltered == other.encoderFiltered && order == other.order &&
           customOrder == other.customOrder && switchedOff == other.switchedOff &&
           exclusive == other.exclusive && disabled == other.disabled &&
           restricted == other.restricted && serialized == other.serialized;
  }
};

Answers Ask(const PolicyDefault& policy, const Core::Property& settings) {
  const Names candidates = {V::ENCODER_IM_SW_H264_IMPL, IFormatCodec::ENCODER_FFMPEG_IMPL,
                            V::ENCODER_NVENC_H264_IMPL, "custom", V::ENCODER_IM_HW_H264_IMPL};
  Answers answers;
  answers.sorted = candidates;
  policy.SortImplementationList(V::CODEC_ID_H264, answers.sorted);
  answers.filtered = candidates;
  policy.FilterDisabledImplementations(V::CODEC_ID_H264, answers.filtered);
  answers.encoderFiltered = candidates;
  policy.FilterImplementationsByEncoderSettings(V::CODEC_ID_H264, answers.encoderFiltered,
                                                settings);
  answers.order = policy.GetImplementationListOrder(V::CODEC_ID_H264);
  answers.customOrder = policy.GetCustomImplementationListOrder(V::CODEC_ID_MPEG2VIDEO);
  answers.switchedOff = policy.GetDisabledImplementations(V::CODEC_ID_H264);
  answers.exclusive = policy.GetExclusiveImplementation(V::CODEC_ID_MPEG2VIDEO);
  answers.disabled = policy.IsImplementationDisabled(V::CODEC_ID_H264, "custom");
  answers.restricted = policy.IsImplementationRestricted(V::CODEC_ID_H264, "custom");
  answers.serialized = SerializedBytes(policy);
  return answers;
}

TEST(Concurrency, ConstCallsRunSideBySide) {
  const boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateEncoderPolicy();
  policy->SetImplementationDisabled(V::CODEC_ID_H264, V::ENCODER_NVENC_H264_IMPL, true);
  policy->SetImplementationRestricted(V::CODEC_ID_H264, "custom", true);
  policy->SetImplementationListOrder(V::CODEC_ID_MPEG2VIDEO, {"b", "a"});
  policy->SetExclusiveImplementation(V::CODEC_ID_MPEG2VIDEO, "a", true);
  Core::Property settings;
  settings.SetChild(IFormatCodec::TAG_MULTIPASS_ENCODING).SetString("two_pass");

  const Answers expected = Ask(*policy, settings);
  ASSERT_EQ(expected.filtered, (Names{V::ENCODER_IM_SW_H264_IMPL, IFormatCodec::ENCODER_FFMPEG_IMPL,
                                      V::ENCODER_IM_HW_H264_IMPL}));
  ASSERT_TRUE(expected.disabled);

  constexpr int kRounds = 200;
  std::vector<int> wrongAnswers(kThreads, 0);
  RunTogether([&](int index) {
    for (int round = 0; round < kRounds; ++round) {
      if (!(Ask(*policy, settings) == expected)) {
        ++wrongAnswers[index];
      }
    }
  });
  EXPECT_EQ(wrongAnswers, std::vector<int>(kThreads, 0));
}

TEST(Concurrency, ReferencesOnManyThreadsEndInOneDestruction) {
  const int before = CountedPolicy::Alive();
  boost::intrusive_ptr<CountedPolicy> shared(new CountedPolicy);
  shared->SetImplementationListOrder(V::CODEC_ID_H264, {"x", "y"});
  // Each thread starts with a reference of its own; the test's goes at once.
  std::vector<boost::intrusive_ptr<CountedPolicy>> own(kThreads, shared);
  shared.reset();

  constexpr int kRounds = 2000;
  std::vector<int> wrongOrders(kThreads, 0);
  RunTogether([&](int index) {
    boost::intrusive_ptr<CountedPolicy> mine = std::move(own[index]);
    for (int round = 0; round < kRounds; ++round) {
      const boost::intrusive_ptr<Proc::IPolicy> copy = mine;
      const boost::intrusive_ptr<IRefCountable> another(copy.get());
      if (mine->GetImplementationListOrder(V::CODEC_ID_H264) != Names{"x", "y"}) {
        ++wrongOrders[index];
      }
    }
    // The last of these drops deletes the policy, after every other
    // thread's reads of it.
  });
  EXPECT_EQ(wrongOrders, std::vector<int>(kThreads, 0));
  EXPECT_EQ(CountedPolicy::Alive(), before);
}

// The default orders of every known codec id, in one list.
Names DefaultOrders(const PolicyDefault& policy) {
  Names orders;
  for (const std::string& codecId : Conf::KnownCodecIds()) {
    const Names order = policy.GetImplementationListOrder(codecId);
    orders.push_back(codecId + ":");
    orders.insert(orders.end(), order.begin(), order.end());
  }
  return orders;
}

TEST(Concurrency, FactoriesRunSideBySide) {
  const Names decoderOrders = DefaultOrders(*PolicyDefault::CreateDecoderPolicy());
  const Names encoderOrders = DefaultOrders(*PolicyDefault::CreateEncoderPolicy());
  ASSERT_NE(decoderOrders, encoderOrders);
  std::vector<int> wrongPolicies(kThreads, 0);
  RunTogether([&](int index) {
    const std::string own = "own." + std::to_string(index);
    for (int round = 0; round < 200; ++round) {
      const auto decoder = PolicyDefault::CreateDecoderPolicy();
      const auto encoder = PolicyDefault::CreateEncoderPolicy();
      decoder->SetImplementationDisabled(V::CODEC_ID_H264, own, true);
      if (DefaultOrders(*decoder) != decoderOrders || DefaultOrders(*encoder) != encoderOrders ||
          decoder->GetDisabledImplementations(V::CODEC_ID_H264).size() != 1 ||
          !encoder->GetDisabledImplementations(V::CODEC_ID_H264).empty()) {
        ++wrongPolicies[index];
      }
    }
  });
  EXPECT_EQ(wrongPolicies, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

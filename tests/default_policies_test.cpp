// The four factories and the default orders they install.
#include <gtest/gtest.h>
#include <iterator>
#include <set>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::PolicyDefault;
using V = IFormatCodecVideo;

struct DefaultRow {
  const std::string* codec;
  Names order;  // empty: no default order
};

const std::string* const kAllCodecIds[] = {&V::CODEC_ID_H264, &V::CODEC_ID_MPEG1VIDEO,
                                           &V::CODEC_ID_MPEG2VIDEO, &V::CODEC_ID_VC1,
                                           &V::CODEC_ID_WMV3};

const DefaultRow kDecoderRows[] = {
    {&V::CODEC_ID_H264,
     {IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_IM_HW_H264_IMPL, V::DECODER_IM_SW_H264_IMPL,
      V::DECODER_CUDA_H264_IMPL}},
    {&V::CODEC_ID_MPEG1VIDEO,
     {IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_IM_HW_H264_IMPL, V::DECODER_IM_SW_H264_IMPL}},
    {&V::CODEC_ID_MPEG2VIDEO,
     {IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_IM_HW_MPEG2_IMPL, V::DECODER_IM_SW_MPEG2_IMPL,
      V::DECODER_CUDA_MPEG2_IMPL}},
    {&V::CODEC_ID_VC1, {IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_CUDA_VC1_IMPL}},
    {&V::CODEC_ID_WMV3, {IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_CUDA_WMV3_IMPL}},
};

const DefaultRow kEncoderRows[] = {
    {&V::CODEC_ID_H264,
     {V::ENCODER_IM_HW_H264_IMPL, V::ENCODER_NVENC_H264_IMPL, V::ENCODER_CUDA_H264_IMPL,
      IFormatCodec::ENCODER_FFMPEG_IMPL, V::ENCODER_IM_SW_H264_IMPL}},
    {&V::CODEC_ID_MPEG1VIDEO, {}},
    {&V::CODEC_ID_MPEG2VIDEO,
     {V::ENCODER_IM_HW_MPEG2_IMPL, IFormatCodec::ENCODER_FFMPEG_IMPL, V::ENCODER_IM_SW_MPEG2_IMPL}},
    {&V::CODEC_ID_VC1, {}},
    {&V::CODEC_ID_WMV3, {}},
};

void ExpectDefaults(const PolicyDefault& policy, const DefaultRow* begin, const DefaultRow* end) {
  for (const DefaultRow* row = begin; row != end; ++row) {
    SCOPED_TRACE(*row->codec);
    EXPECT_EQ(policy.GetImplementationListOrder(*row->codec), row->order);
    EXPECT_TRUE(policy.GetCustomImplementationListOrder(*row->codec).empty());
  }
}

TEST(DefaultPolicies, FiveCodecIdsAreFiveStrings) {
  std::set<std::string> distinct;
  for (const std::string* codec : kAllCodecIds) distinct.insert(*codec);
  EXPECT_EQ(distinct.size(), 5u);
}

TEST(DefaultPolicies, DecoderOrders) {
  const auto policy = PolicyDefault::CreateDecoderPolicy();
  ExpectDefaults(*policy, std::begin(kDecoderRows), std::end(kDecoderRows));
}

TEST(DefaultPolicies, EncoderOrders) {
  const auto policy = PolicyDefault::CreateEncoderPolicy();
  ExpectDefaults(*policy, std::begin(kEncoderRows), std::end(kEncoderRows));
}

TEST(DefaultPolicies, MuxerAndParserAreEmpty) {
  for (const auto& policy :
       {PolicyDefault::CreateMuxerPolicy(), PolicyDefault::CreateParserPolicy()}) {
    for (const std::string* codec : kAllCodecIds) {
      EXPECT_TRUE(policy->GetImplementationListOrder(*codec).empty()) << *codec;
    }
  }
}

TEST(DefaultPolicies, NothingButDefaultsIsSet) {
  using Factory = boost::intrusive_ptr<PolicyDefault> (*)();
  for (Factory factory : {&PolicyDefault::CreateDecoderPolicy, &PolicyDefault::CreateEncoderPolicy,
                          &PolicyDefault::CreateMuxerPolicy, &PolicyDefault::CreateParserPolicy}) {
    const auto policy = factory();
    const Core::Property tree = SettingsTree(*policy);
    EXPECT_EQ(tree["Order"].Count(), 0u);
    EXPECT_EQ(tree["Disabled"].Count(), 0u);
    for (const std::string* codec : kAllCodecIds) {
      EXPECT_EQ(policy->GetExclusiveImplementation(*codec), "");
      EXPECT_TRUE(policy->GetDisabledImplementations(*codec).empty());
    }
  }
}

TEST(DefaultPolicies, CustomOrderTakesPrecedencePerCodecId) {
  const auto policy = PolicyDefault::CreateDecoderPolicy();
  policy->SetImplementationListOrder(V::CODEC_ID_H264, {V::DECODER_CUDA_H264_IMPL});
  EXPECT_EQ(policy->GetImplementationListOrder(V::CODEC_ID_H264), Names{V::DECODER_CUDA_H264_IMPL});
  EXPECT_EQ(policy->GetImplementationListOrder(V::CODEC_ID_MPEG2VIDEO), kDecoderRows[2].order);
}

TEST(DefaultPolicies, EachCallMakesAnIndependentPolicy) {
  const auto first = PolicyDefault::CreateDecoderPolicy();
  const auto second = PolicyDefault::CreateDecoderPolicy();
  ASSERT_NE(first.get(), second.get());
  first->SetImplementationDisabled(V::CODEC_ID_H264, V::DECODER_CUDA_H264_IMPL, true);
  first->SetImplementationListOrder(V::CODEC_ID_VC1, {});
  EXPECT_FALSE(second->IsImplementationDisabled(V::CODEC_ID_H264, V::DECODER_CUDA_H264_IMPL));
  EXPECT_EQ(second->GetImplementationListOrder(V::CODEC_ID_VC1), kDecoderRows[3].order);
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

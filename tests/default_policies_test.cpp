// The four factories and the default orders they install.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <conf/KnownFormatNames.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::PolicyDefault;
using V = IFormatCodecVideo;
using Factory = boost::intrusive_ptr<PolicyDefault> (*)();

struct DefaultRow {
  const std::string* codec;
  Names order;
};

struct FactoryCase {
  const char* kind;
  Factory factory;
  // Every codec id with a default order; every other codec id has none.
  std::vector<DefaultRow> rows;
  // The names the orders may hold.
  const Names& (*knownNames)();
};

const FactoryCase kTestCases[] = {
    {"decoder",
     &PolicyDefault::CreateDecoderPolicy,
     {
         {&V::CODEC_ID_H264,
          {IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_IM_HW_H264_IMPL,
           V::DECODER_IM_SW_H264_IMPL, V::DECODER_CUDA_H264_IMPL}},
         {&V::CODEC_ID_MPEG1VIDEO,
          {IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_IM_HW_H264_IMPL,
           V::DECODER_IM_SW_H264_IMPL}},
         {&V::CODEC_ID_MPEG2VIDEO,
          {IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_IM_HW_MPEG2_IMPL,
           V::DECODER_IM_SW_MPEG2_IMPL, V::DECODER_CUDA_MPEG2_IMPL}},
         {&V::CODEC_ID_VC1, {IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_CUDA_VC1_IMPL}},
         {&V::CODEC_ID_WMV3, {IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_CUDA_WMV3_IMPL}},
     },
     &Conf::KnownDecoderNames},
    {"encoder",
     &PolicyDefault::CreateEncoderPolicy,
     {
         {&V::CODEC_ID_H264,
          {V::ENCODER_IM_HW_H264_IMPL, V::ENCODER_NVENC_H264_IMPL, V::ENCODER_CUDA_H264_IMPL,
           IFormatCodec::ENCODER_FFMPEG_IMPL, V::ENCODER_IM_SW_H264_IMPL}},
         {&V::CODEC_ID_MPEG2VIDEO,
          {V::ENCODER_IM_HW_MPEG2_IMPL, IFormatCodec::ENCODER_FFMPEG_IMPL,
           V::ENCODER_IM_SW_MPEG2_IMPL}},
     },
     &Conf::KnownEncoderNames},
    {"muxer", &PolicyDefault::CreateMuxerPolicy, {}, nullptr},
    {"parser", &PolicyDefault::CreateParserPolicy, {}, nullptr},
};

const FactoryCase& Decoder() { return kTestCases[0]; }

// The order a case's row gives `codec`; empty without a row.
Names DefaultOrderOf(const FactoryCase& factoryCase, const std::string& codec) {
  const auto row = std::find_if(factoryCase.rows.begin(), factoryCase.rows.end(),
                                [&codec](const DefaultRow& r) { return *r.codec == codec; });
  return row == factoryCase.rows.end() ? Names() : row->order;
}

bool Contains(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(DefaultPolicies, EveryKnownCodecIdGetsItsRowsOrder) {
  for (const FactoryCase& factoryCase : kTestCases) {
    const auto policy = factoryCase.factory();
    for (const std::string& codec : Conf::KnownCodecIds()) {
      SCOPED_TRACE(std::string(factoryCase.kind) + " policy, " + codec);
      EXPECT_EQ(policy->GetImplementationListOrder(codec), DefaultOrderOf(factoryCase, codec));
      EXPECT_TRUE(policy->GetCustomImplementationListOrder(codec).empty());
    }
  }
}

// The default table taken out of the policy whole: nothing beyond the rows,
// and the rows name only known codec ids and names of the factory's kind.
TEST(DefaultPolicies, DefaultTableIsExactlyTheRows) {
  for (const FactoryCase& factoryCase : kTestCases) {
    SCOPED_TRACE(std::string(factoryCase.kind) + " policy");
    Proc::OrderTable expected;
    for (const DefaultRow& row : factoryCase.rows) {
      EXPECT_TRUE(Contains(Conf::KnownCodecIds(), *row.codec)) << *row.codec;
      for (const std::string& name : row.order) {
        EXPECT_TRUE(Contains(factoryCase.knownNames(), name)) << *row.codec << ": " << name;
      }
      expected[*row.codec] = row.order;
    }
    Proc::OrderTable defaults;
    factoryCase.factory()->SetDefaultImplementationListOrder(defaults);
    EXPECT_EQ(defaults, expected);
  }
}

TEST(DefaultPolicies, NothingButDefaultsIsSet) {
  for (const FactoryCase& factoryCase : kTestCases) {
    SCOPED_TRACE(std::string(factoryCase.kind) + " policy");
    const auto policy = factoryCase.factory();
    const Core::Property tree = SettingsTree(*policy);
    EXPECT_EQ(tree["Order"].Count(), 0u);
    EXPECT_EQ(tree["Disabled"].Count(), 0u);
    for (const std::string& codec : Conf::KnownCodecIds()) {
      EXPECT_EQ(policy->GetExclusiveImplementation(codec), "");
      EXPECT_TRUE(policy->GetDisabledImplementations(codec).empty());
    }
  }
}

TEST(DefaultPolicies, CustomOrderTakesPrecedencePerCodecId) {
  const auto policy = PolicyDefault::CreateDecoderPolicy();
  policy->SetImplementationListOrder(V::CODEC_ID_H264, {V::DECODER_CUDA_H264_IMPL});
  EXPECT_EQ(policy->GetImplementationListOrder(V::CODEC_ID_H264), Names{V::DECODER_CUDA_H264_IMPL});
  EXPECT_EQ(policy->GetImplementationListOrder(V::CODEC_ID_MPEG2VIDEO),
            DefaultOrderOf(Decoder(), V::CODEC_ID_MPEG2VIDEO));
}

TEST(DefaultPolicies, EachCallMakesAnIndependentPolicy) {
  const auto first = PolicyDefault::CreateDecoderPolicy();
  const auto second = PolicyDefault::CreateDecoderPolicy();
  ASSERT_NE(first.get(), second.get());
  first->SetImplementationDisabled(V::CODEC_ID_H264, V::DECODER_CUDA_H264_IMPL, true);
  first->SetImplementationListOrder(V::CODEC_ID_VC1, {});
  EXPECT_FALSE(second->IsImplementationDisabled(V::CODEC_ID_H264, V::DECODER_CUDA_H264_IMPL));
  EXPECT_EQ(second->GetImplementationListOrder(V::CODEC_ID_VC1),
            DefaultOrderOf(Decoder(), V::CODEC_ID_VC1));
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

// zeltra-policy explain agrees with ExplainSelection: for each case the
// tool's JSON report is compared with ExplainSelection run here on a policy
// built directly, from the factory, the saved settings and the setters.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/intrusive_ptr.hpp>
#include <nlohmann/json.hpp>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <core/FileStreams.h>
#include <core/Property.h>
#include <core/ScratchDirectory.h>
#include <proc/PolicyDefault.h>
#include <proc/SelectionExplanation.h>

#include "Commands.h"
#include "Explain.h"

namespace Zeltra {
namespace PolicyTool {
namespace {

using Conf::IFormatCodec;
using Conf::IFormatCodecVideo;
using Proc::CandidateAccount;
using Proc::CandidateFate;
using Proc::PolicyDefault;
using Proc::SelectionStage;
using V = IFormatCodecVideo;
using Names = std::vector<std::string>;

// What a settings file given with --settings holds.
struct SavedSettings {
  std::string m_codecId;
  Names m_order;  // empty: no custom order
  Names m_disabled;
};

struct ExplainCase {
  const char* m_description;
  PolicyKind m_kind;
  std::string m_codecId;
  Names m_candidates;
  std::optional<SavedSettings> m_saved;
  Names m_disabled;
  std::optional<std::string> m_exclusive;
  bool m_multipass;
};

const ExplainCase kTestCases[] = {
    {"decoder defaults sort the candidates",
     PolicyKind::kDecoder,
     V::CODEC_ID_H264,
     {V::DECODER_CUDA_H264_IMPL, IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_IM_SW_H264_IMPL},
     std::nullopt,
     {},
     std::nullopt,
     false},
    {"a saved order and a saved disabled name apply",
     PolicyKind::kDecoder,
     V::CODEC_ID_H264,
     {V::DECODER_CUDA_H264_IMPL, IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_IM_SW_H264_IMPL},
     SavedSettings{V::CODEC_ID_H264,
                   {V::DECODER_IM_SW_H264_IMPL, IFormatCodec::DECODER_FFMPEG_IMPL},
                   {V::DECODER_CUDA_H264_IMPL}},
     {},
     std::nullopt,
     false},
    {"settings of another codec id leave this one alone",
     PolicyKind::kDecoder,
     V::CODEC_ID_VC1,
     {IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_CUDA_VC1_IMPL},
     SavedSettings{V::CODEC_ID_H264, {V::DECODER_CUDA_H264_IMPL}, {V::DECODER_CUDA_VC1_IMPL}},
     {},
     std::nullopt,
     false},
    {"a disabled name on top of the saved ones",
     PolicyKind::kDecoder,
     V::CODEC_ID_MPEG2VIDEO,
     {V::DECODER_CUDA_MPEG2_IMPL, V::DECODER_IM_HW_MPEG2_IMPL, IFormatCodec::DECODER_FFMPEG_IMPL},
     SavedSettings{V::CODEC_ID_MPEG2VIDEO, {}, {V::DECODER_CUDA_MPEG2_IMPL}},
     {V::DECODER_IM_HW_MPEG2_IMPL},
     std::nullopt,
     false},
    {"the exclusive candidate displaces the others",
     PolicyKind::kDecoder,
     V::CODEC_ID_H264,
     {V::DECODER_CUDA_H264_IMPL, IFormatCodec::DECODER_FFMPEG_IMPL, V::DECODER_IM_SW_H264_IMPL},
     std::nullopt,
     {},
     V::DECODER_IM_SW_H264_IMPL,
     false},
    {"an exclusive name that is disabled has no effect",
     PolicyKind::kDecoder,
     V::CODEC_ID_H264,
     {V::DECODER_CUDA_H264_IMPL, IFormatCodec::DECODER_FFMPEG_IMPL},
     SavedSettings{V::CODEC_ID_H264, {}, {IFormatCodec::DECODER_FFMPEG_IMPL}},
     {},
     IFormatCodec::DECODER_FFMPEG_IMPL,
     false},
    {"repeated and unknown candidates",
     PolicyKind::kDecoder,
     V::CODEC_ID_H264,
     {"x", V::DECODER_CUDA_H264_IMPL, "x", V::DECODER_CUDA_H264_IMPL},
     std::nullopt,
     {"x"},
     std::nullopt,
     false},
    {"no candidates",
     PolicyKind::kDecoder,
     V::CODEC_ID_H264,
     {},
     std::nullopt,
     {},
     std::nullopt,
     false},
    {"one-pass encoding keeps every H.264 encoder",
     PolicyKind::kEncoder,
     V::CODEC_ID_H264,
     {V::ENCODER_NVENC_H264_IMPL, IFormatCodec::ENCODER_FFMPEG_IMPL, V::ENCODER_IM_HW_H264_IMPL},
     std::nullopt,
     {},
     std::nullopt,
     false},
    {"multi-pass encoding drops the encoders that cannot serve it",
     PolicyKind::kEncoder,
     V::CODEC_ID_H264,
     {"x", V::ENCODER_NVENC_H264_IMPL, V::ENCODER_IM_SW_H264_IMPL, V::ENCODER_IM_HW_H264_IMPL},
     std::nullopt,
     {},
     std::nullopt,
     true},
    {"multi-pass encoding with nothing left adds the fallback",
     PolicyKind::kEncoder,
     V::CODEC_ID_H264,
     {V::ENCODER_CUDA_H264_IMPL},
     SavedSettings{V::CODEC_ID_H264, {V::ENCODER_CUDA_H264_IMPL}, {V::ENCODER_IM_SW_H264_IMPL}},
     {},
     std::nullopt,
     true},
    {"multi-pass encoding of MPEG-2 drops nothing",
     PolicyKind::kEncoder,
     V::CODEC_ID_MPEG2VIDEO,
     {V::ENCODER_IM_HW_MPEG2_IMPL, IFormatCodec::ENCODER_FFMPEG_IMPL},
     std::nullopt,
     {},
     std::nullopt,
     true},
};

// A settings file for one test, in a scratch directory of its own that goes
// with it.
class SettingsFile {
 public:
  SettingsFile()
      : m_directory("zeltra-policy-explain-test-"), m_path(m_directory.File("settings")) {}
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  const std::string& Path() const { return m_path; }

  // Saves `saved` with the library alone, as a host would.
  void Save(const SavedSettings& saved) const {
    const boost::intrusive_ptr<PolicyDefault> policy(new PolicyDefault);
    ApplySaved(*policy, saved);
    const boost::intrusive_ptr<Core::FileDataOutput> output(new Core::FileDataOutput(m_path));
    policy->Serialize(output);
    output->Close();
  }

  static void ApplySaved(PolicyDefault& policy, const SavedSettings& saved) {
    if (!saved.m_order.empty()) {
      policy.SetImplementationListOrder(saved.m_codecId, saved.m_order);
    }
    for (const std::string& name : saved.m_disabled) {
      policy.SetImplementationDisabled(saved.m_codecId, name, true);
    }
  }

 private:
  Core::ScratchDirectory m_directory;
  std::string m_path;
};

TEST(PolicyToolExplain, ReportsWhatExplainSelectionFinds) {
  for (const ExplainCase& testCase : kTestCases) {
    SCOPED_TRACE(testCase.m_description);
    const bool isEncoder = testCase.m_kind == PolicyKind::kEncoder;

    // The policy, built directly: the factory's, with the saved settings
    // merged and the extra settings on top.
    const boost::intrusive_ptr<PolicyDefault> policy =
        isEncoder ? PolicyDefault::CreateEncoderPolicy() : PolicyDefault::CreateDecoderPolicy();
    if (testCase.m_saved) {
      SettingsFile::ApplySaved(*policy, *testCase.m_saved);
    }
    for (const std::string& name : testCase.m_disabled) {
      policy->SetImplementationDisabled(testCase.m_codecId, name, true);
    }
    if (testCase.m_exclusive) {
      policy->SetExclusiveImplementation(testCase.m_codecId, *testCase.m_exclusive, true);
    }
    Core::Property encoderSettings;
    encoderSettings.SetChild(IFormatCodec::TAG_MULTIPASS_ENCODING)
        .SetString(testCase.m_multipass ? "multi_pass" : IFormatCodec::TAG_ONE_PASS_MODE);
    const Proc::SelectionExplanation expected = Proc::ExplainSelection(
        *policy, testCase.m_codecId, testCase.m_candidates, isEncoder ? &encoderSettings : nullptr);

    // The tool's report on the same inputs, the settings from a file.
    const SettingsFile settingsFile;
    ExplainRequest request;
    request.m_kind = testCase.m_kind;
    request.m_codecId = testCase.m_codecId;
    request.m_candidates = testCase.m_candidates;
    if (testCase.m_saved) {
      settingsFile.Save(*testCase.m_saved);
      request.m_settingsPath = settingsFile.Path();
    }
    request.m_disabled = testCase.m_disabled;
    request.m_exclusive = testCase.m_exclusive;
    request.m_multipass = testCase.m_multipass;
    std::ostringstream out;
    std::ostringstream err;
    RunExplain(request, true, out, err);
    const nlohmann::json report = nlohmann::json::parse(out.str());

    EXPECT_EQ(report["policy_order"].get<Names>(),
              policy->GetImplementationListOrder(testCase.m_codecId));
    EXPECT_EQ(report["candidates"].get<Names>(), testCase.m_candidates);
    EXPECT_EQ(report["trial_order"].get<Names>(), expected.m_trialOrder);
    const nlohmann::json& accounts = report["accounts"];
    ASSERT_EQ(accounts.size(), expected.m_accounts.size());
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      const CandidateAccount& account = expected.m_accounts[i];
      SCOPED_TRACE("account " + std::to_string(i) + ": " + account.m_name);
      EXPECT_EQ(accounts[i]["name"], account.m_name);
      EXPECT_EQ(accounts[i]["fate"], Zeltra::Proc::FateKey(account.m_fate));
      EXPECT_EQ(accounts[i]["phrase"], Proc::DescribeFate(account.m_fate));
      EXPECT_EQ(accounts[i]["stage"], Zeltra::Proc::StageKey(account.m_stage));
      if (account.m_position == CandidateAccount::kNoPosition) {
        EXPECT_TRUE(accounts[i]["position"].is_null());
      } else {
        EXPECT_EQ(accounts[i]["position"], account.m_position);
      }
    }
  }
}

}  // namespace
}  // namespace PolicyTool
}  // namespace Zeltra

// FilterImplementationsByEncoderSettings: the H.264 encoders that cannot
// serve a multi-pass request.
#include <cctype>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::PolicyDefault;

const std::string& kNvenc = IFormatCodecVideo::ENCODER_NVENC_H264_IMPL;
const std::string& kCuda = IFormatCodecVideo::ENCODER_CUDA_H264_IMPL;
const std::string& kImHw = IFormatCodecVideo::ENCODER_IM_HW_H264_IMPL;
const std::string& kImSw = IFormatCodecVideo::ENCODER_IM_SW_H264_IMPL;
const std::string& kFfmpeg = IFormatCodec::ENCODER_FFMPEG_IMPL;

// Settings with the pass-mode child holding `mode`, or without it.
Core::Property Settings(const std::string* mode) {
  Core::Property settings;
  settings.SetChild("bitrate").SetString("4000");
  if (mode != nullptr) {
    settings.SetChild(IFormatCodec::TAG_MULTIPASS_ENCODING).SetString(*mode);
  }
  return settings;
}

const std::string kTwoPass = "two_pass";
const std::string kEmptyMode;
const std::string kUpperOnePass = [] {
  std::string mode = IFormatCodec::TAG_ONE_PASS_MODE;
  for (char& c : mode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return mode;
}();

struct EncoderCase {
  const char* description;
  const std::string* codec;
  const std::string* mode;  // null: no pass-mode child
  Names list;
  Names expected;
};

const EncoderCase kEncoderCases[] = {
    {"another codec id is untouched",
     &IFormatCodecVideo::CODEC_ID_MPEG2VIDEO,
     &kTwoPass,
     {kNvenc, kCuda, kImHw},
     {kNvenc, kCuda, kImHw}},
    {"the empty codec id is untouched", &kEmptyMode, &kTwoPass, {kNvenc}, {kNvenc}},
    {"no pass-mode child",
     &IFormatCodecVideo::CODEC_ID_H264,
     nullptr,
     {kNvenc, kCuda},
     {kNvenc, kCuda}},
    {"one-pass mode",
     &IFormatCodecVideo::CODEC_ID_H264,
     &IFormatCodec::TAG_ONE_PASS_MODE,
     {kNvenc, kImHw},
     {kNvenc, kImHw}},
    {"an empty mode is multi-pass",
     &IFormatCodecVideo::CODEC_ID_H264,
     &kEmptyMode,
     {kNvenc, kImSw},
     {kImSw}},
    {"a mode differing in case is multi-pass",
     &IFormatCodecVideo::CODEC_ID_H264,
     &kUpperOnePass,
     {kCuda, kImSw},
     {kImSw}},
    {"FFmpeg stays",
     &IFormatCodecVideo::CODEC_ID_H264,
     &kTwoPass,
     {kNvenc, kFfmpeg, kImHw},
     {kFfmpeg}},
    {"IM software stays", &IFormatCodecVideo::CODEC_ID_H264, &kTwoPass, {kCuda, kImSw}, {kImSw}},
    {"emptied list gets FFmpeg",
     &IFormatCodecVideo::CODEC_ID_H264,
     &kTwoPass,
     {kNvenc, kCuda},
     {kFfmpeg}},
    {"empty list gets FFmpeg", &IFormatCodecVideo::CODEC_ID_H264, &kTwoPass, {}, {kFfmpeg}},
    {"one copy removed per name",
     &IFormatCodecVideo::CODEC_ID_H264,
     &kTwoPass,
     {kNvenc, kNvenc, kFfmpeg},
     {kNvenc, kFfmpeg}},
    {"unknown names stay in order",
     &IFormatCodecVideo::CODEC_ID_H264,
     &kTwoPass,
     {"z", kImHw, "a", kCuda, "m"},
     {"z", "a", "m"}},
    {"a list of unknown names is untouched",
     &IFormatCodecVideo::CODEC_ID_H264,
     &kTwoPass,
     {"b", "a"},
     {"b", "a"}},
};

TEST(EncoderSettingsFilter, Cases) {
  for (const EncoderCase& test : kEncoderCases) {
    SCOPED_TRACE(test.description);
    Names list = test.list;
    PolicyDefault::CreateEncoderPolicy()->FilterImplementationsByEncoderSettings(
        *test.codec, list, Settings(test.mode));
    EXPECT_EQ(list, test.expected);
  }
}

TEST(EncoderSettingsFilter, IgnoresThePolicysTables) {
  auto policy = PolicyDefault::CreateEncoderPolicy();
  const std::string& h264 = IFormatCodecVideo::CODEC_ID_H264;
  policy->SetImplementationDisabled(h264, kFfmpeg, true);
  policy->SetExclusiveImplementation(h264, kNvenc, true);
  Names list = {kNvenc};
  policy->FilterImplementationsByEncoderSettings(h264, list, Settings(&kTwoPass));
  EXPECT_EQ(list, Names{kFfmpeg});
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

// The lists of known codec ids and implementation names: each constant once,
// and the name lookup that compares whole strings byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <set>
#include <string>

#include <conf/KnownFormatNames.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using V = IFormatCodecVideo;

// The names of `lists` that occur more than once across all of them.
Names Repeated(std::initializer_list<const Names*> lists) {
  std::set<std::string> seen;
  Names repeated;
  for (const Names* names : lists) {
    for (const std::string& name : *names) {
      if (!seen.insert(name).second) {
        repeated.push_back(name);
      }
    }
  }
  return repeated;
}

TEST(KnownFormatNames, CodecIdsAreDistinct) {
  EXPECT_FALSE(Conf::KnownCodecIds().empty());
  EXPECT_EQ(Repeated({&Conf::KnownCodecIds()}), Names());
}

// No name is listed twice, nor as both a decoder and an encoder.
TEST(KnownFormatNames, ImplementationNamesAreDistinct) {
  EXPECT_EQ(Repeated({&Conf::KnownDecoderNames(), &Conf::KnownEncoderNames()}), Names());
}

TEST(KnownFormatNames, FfmpegImplementationsComeFirst) {
  ASSERT_FALSE(Conf::KnownDecoderNames().empty());
  ASSERT_FALSE(Conf::KnownEncoderNames().empty());
  EXPECT_EQ(Conf::KnownDecoderNames().front(), IFormatCodec::DECODER_FFMPEG_IMPL);
  EXPECT_EQ(Conf::KnownEncoderNames().front(), IFormatCodec::ENCODER_FFMPEG_IMPL);
}

TEST(KnownFormatNames, EveryListedNameIsKnown) {
  for (const Names* names : {&Conf::KnownDecoderNames(), &Conf::KnownEncoderNames()}) {
    for (const std::string& name : *names) {
      EXPECT_TRUE(Conf::IsKnownImplementationName(name)) << name;
    }
  }
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

struct LookupCase {
  const char* description;
  std::string name;
};

const LookupCase kUnknownNames[] = {
    {"empty", ""},
    {"a codec id", V::CODEC_ID_H264},
    {"a prefix",
     IFormatCodec::DECODER_FFMPEG_IMPL.substr(0, IFormatCodec::DECODER_FFMPEG_IMPL.size() - 1)},
    {"with a trailing space", V::ENCODER_NVENC_H264_IMPL + " "},
    {"with a trailing NUL", V::DECODER_CUDA_WMV3_IMPL + std::string(1, '\0')},
    {"in other case", Upper(IFormatCodec::DECODER_FFMPEG_IMPL)},
    {"a tag", IFormatCodec::TAG_MULTIPASS_ENCODING},
};

TEST(KnownFormatNames, OtherStringsAreNotImplementationNames) {
  for (const LookupCase& lookup : kUnknownNames) {
    EXPECT_FALSE(Conf::IsKnownImplementationName(lookup.name)) << lookup.description;
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

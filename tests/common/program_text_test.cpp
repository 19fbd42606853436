// What both programs share (tools/common): the implementation names they
// know, the numbers of their options and how messages show control
// characters.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "DisplayName.h"
#include "ImplementationNames.h"
#include "NumberOptions.h"

namespace Zeltra {
namespace Tools {
namespace {

struct NameCase {
  const char* m_name;
  bool m_known;
};

const NameCase kNameCases[] = {
    // The format configuration's own names.
    {"decoder.ffmpeg", true},
    {"encoder.nvenc.h264", true},
    // Names that the media host's rule gives codecs of other families.
    {"decoder.qsv.h264", true},
    {"decoder.libdav1d.av1", true},
    {"encoder.vaapi.mpeg2video", true},
    {"decoder.v4l2m2m.mpeg1video", true},
    {"encoder.h264_omx.h264", true},
    {"decoder.rawhw.hevc", true},
    // Outside the rule.
    {"decoder.qsv", false},
    {"decoder.ffmpeg.h264", false},
    {"player.qsv.h264", false},
    {"Decoder.qsv.h264", false},
    {"decoder.QSV.h264", false},
    {"decoder..h264", false},
    {"decoder.qsv.", false},
    {"decoder.qsv.h264.extra", false},
    {"decoder.qsv.h 264", false},
    {"decoder.libvpx-vp9.vp9", false},
    {"", false},
};

TEST(ImplementationNames, KnowsTheConfigurationAndTheRule) {
  for (const NameCase& test : kNameCases) {
    EXPECT_EQ(IsKnownImplementationName(test.m_name), test.m_known) << test.m_name;
  }
  EXPECT_FALSE(IsKnownImplementationName(std::string("decoder.qsv.h264\0", 17)));
}

TEST(ImplementationNames, RuleNamesFollowTheRule) {
  EXPECT_EQ(RuleName("decoder", "qsv", "h264"), "decoder.qsv.h264");
  EXPECT_TRUE(FollowsNamingRule(RuleName("encoder", "libaom", "av1")));
}

struct WholeNumberCase {
  const char* m_text;
  std::int64_t m_lowest;
  std::int64_t m_highest;
  std::optional<std::int64_t> m_value;
};

const WholeNumberCase kWholeNumberCases[] = {
    {"0", 0, 256, 0},
    {"256", 0, 256, 256},
    {"010", 0, 256, 10},
    {"0000000000000000000000000000001", 0, 256, 1},
    {"257", 0, 256, std::nullopt},
    {"-1", 0, 256, std::nullopt},
    {"-5", -10, 10, -5},
    {"-11", -10, 10, std::nullopt},
    {"4294967296", 1, std::int64_t{1} << 32, std::int64_t{1} << 32},
    {"4294967297", 1, std::int64_t{1} << 32, std::nullopt},
    {"999999999999999999", 0, INT64_MAX, 999999999999999999},
    {"9999999999999999999", 0, INT64_MAX, std::nullopt},
    {"0x10", 0, 256, std::nullopt},
    {"1e3", 0, 100000, std::nullopt},
    {"+5", 0, 256, std::nullopt},
    {" 5", 0, 256, std::nullopt},
    {"5 ", 0, 256, std::nullopt},
    {"abc", 0, 256, std::nullopt},
    {"-", 0, 256, std::nullopt},
    {"", 0, 256, std::nullopt},
};

TEST(NumberOptions, WholeNumbersAreDecimal) {
  for (const WholeNumberCase& test : kWholeNumberCases) {
    EXPECT_EQ(ParseWholeNumber(test.m_text, test.m_lowest, test.m_highest), test.m_value)
        << "'" << test.m_text << "'";
  }
}

struct SecondsCase {
  const char* m_text;
  std::optional<double> m_value;
};

const SecondsCase kSecondsCases[] = {
    {"0", 0.0},   {"2.5", 2.5}, {"010", 10.0}, {"86400", 86400.0}, {"86400.1", {}},
    {"0x10", {}}, {"1e3", {}},  {"inf", {}},   {"nan", {}},        {"-1", {}},
    {".5", {}},   {"5.", {}},   {"", {}},      {"1.2.3", {}},
};

TEST(NumberOptions, SecondsAreDecimal) {
  for (const SecondsCase& test : kSecondsCases) {
    EXPECT_EQ(ParseSeconds(test.m_text, 86400), test.m_value) << "'" << test.m_text << "'";
  }
}

TEST(NumberOptions, TheValidatorNamesTheRangeAndHandsOnTheDecimalForm) {
  const CLI::Validator threads = WholeNumber(0, 256);
  std::string text = "010";
  EXPECT_EQ(threads(text), "");
  EXPECT_EQ(text, "10");
  text = "0x10";
  EXPECT_EQ(threads(text), "'0x10' is not a whole number from 0 to 256");
}

TEST(DisplayName, EscapesEveryControlCharacter) {
  const struct {
    std::string m_text;
    std::string m_shown;
  } cases[] = {
      {"plain name.mkv", "plain name.mkv"},
      {"a\nb", "a\\nb"},
      {"\t\r\b\f", "\\t\\r\\b\\f"},
      {std::string("nul\0", 4), "nul\\u0000"},
      {"\x1b[2J", "\\u001b[2J"},
      {"\x1f\x7f", "\\u001f\\u007f"},
      {"back\\slash", "back\\slash"},
      {"\xff\xc3\xa9", "\xff\xc3\xa9"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(EscapeControlCharacters(test.m_text), test.m_shown);
  }
}

}  // namespace
}  // namespace Tools
}  // namespace Zeltra

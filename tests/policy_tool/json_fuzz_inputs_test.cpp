// The JSON fuzz target's inputs, replayed by the ordinary test suite: every
// seed describes settings, and every kept regression input is read or
// refused with a message of one line that names the document.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../FuzzInputFiles.h"
#include "SettingsJson.h"
#include "ToolErrors.h"

namespace Zeltra {
namespace PolicyTool {
namespace {

namespace fs = std::filesystem;
using Testing::FileBytes;
using Testing::FuzzInputFiles;
using Tools::Failure;

const fs::path kFuzzDirectory = ZELTRA_FUZZ_DIR;

bool HasControlCharacters(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char byte) {
    return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f;
  });
}

TEST(JsonFuzzInputs, RegressionsAreReadOrRefusedInOneLine) {
  const std::vector<fs::path> files = FuzzInputFiles(kFuzzDirectory / "json_regressions");
  ASSERT_FALSE(files.empty());
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    try {
      SettingsFromJson(FileBytes(path), "in.json");
    } catch (const Failure& refusal) {
      const std::string message = refusal.what();
      EXPECT_EQ(message.rfind("in.json:", 0), 0u) << message;
      EXPECT_FALSE(HasControlCharacters(message)) << message;
    }
  }
}

// Every seed but the one of wrong shapes describes settings.
TEST(JsonFuzzInputs, SeedsAreSettingsDocuments) {
  const std::vector<fs::path> files = FuzzInputFiles(kFuzzDirectory / "json_corpus");
  ASSERT_FALSE(files.empty());
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string text = FileBytes(path);
    if (path.filename() == "wrong-shapes.json") {
      EXPECT_THROW(SettingsFromJson(text, "in.json"), Failure);
    } else {
      EXPECT_NO_THROW(SettingsFromJson(text, "in.json"));
    }
  }
}

}  // namespace
}  // namespace PolicyTool
}  // namespace Zeltra

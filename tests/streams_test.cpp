// Memory and file streams of the stand-in host.
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <core/FileStreams.h>
#include <core/StreamError.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

namespace fs = std::filesystem;
using Core::FileDataInput;
using Core::FileDataOutput;
using Core::StreamError;

TEST(Streams, MemoryInputReadsFrontToBackThenReportsTheEnd) {
  boost::intrusive_ptr<Core::MemoryDataInput> input(new Core::MemoryDataInput("abcde"));
  char buffer[3] = {};
  EXPECT_EQ(input->Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(input->Read(buffer, 3), 2u);
  EXPECT_EQ(std::string(buffer, 2), "de");
  EXPECT_EQ(input->Read(buffer, 3), 0u);
}

class FileStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    directory =
        fs::temp_directory_path() /
        ("zeltra-streams-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory);
  }
  void TearDown() override { fs::remove_all(directory); }

  fs::path directory;
};

TEST_F(FileStreams, RoundTripThroughAFile) {
  const std::string path = (directory / "tree.bin").string();
  Core::Property root;
  AddArray(root, "list", {"a", "b"});
  boost::intrusive_ptr<FileDataOutput> output(new FileDataOutput(path));
  Core::PropertySerializer::Serialize(root, output, false);
  output->Close();
  output->Close();  // a second close does nothing
  EXPECT_THROW(output->Write("x", 1), StreamError);

  Core::Property back;
  Core::PropertySerializer::Deserialize(back, new FileDataInput(path), false);
  EXPECT_EQ(ElementStrings(back["list"]), (Names{"a", "b"}));
}

TEST_F(FileStreams, FailuresNameThePath) {
  const std::string missing = (directory / "missing.bin").string();
  try {
    boost::intrusive_ptr<FileDataInput> input(new FileDataInput(missing));
    ADD_FAILURE() << "opened a missing file";
  } catch (const StreamError& error) {
    EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
  }
  const std::string inMissingDirectory = (directory / "no" / "such.bin").string();
  EXPECT_THROW(boost::intrusive_ptr<FileDataOutput>(new FileDataOutput(inMissingDirectory)),
               StreamError);
}

TEST_F(FileStreams, ReadingADirectoryFails) {
  boost::intrusive_ptr<Core::IDataInput> input;
  try {
    input.reset(new FileDataInput(directory.string()));
  } catch (const StreamError&) {
    return;  // refused at open: also a clear failure
  }
  char buffer[4];
  EXPECT_THROW(input->Read(buffer, sizeof buffer), StreamError);
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

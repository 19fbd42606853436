// Memory and file streams of the stand-in host.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <core/FileStreams.h>
#include <core/ScratchDirectory.h>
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
  std::string FileBytes(const std::string& path) const {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  void WriteBytes(const std::string& path, const std::string& bytes) const {
    boost::intrusive_ptr<FileDataOutput> output(new FileDataOutput(path));
    output->Write(bytes.data(), bytes.size());
    output->Close();
  }

  Core::ScratchDirectory scratch{"zeltra-streams-"};
  const fs::path& directory = scratch.Path();
};

// How many descriptors this process has open.
std::size_t OpenDescriptorCount() {
  const fs::directory_iterator entries("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
}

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

TEST_F(FileStreams, OutputReplacesWhatTheFileHeld) {
  const std::string path = (directory / "file.bin").string();
  WriteBytes(path, "a longer text that was there before");
  WriteBytes(path, "new");
  EXPECT_EQ(FileBytes(path), "new");
}

TEST_F(FileStreams, TheEndOfAFileIsAShortReadNotAnError) {
  const std::string path = (directory / "five.bin").string();
  WriteBytes(path, "abcde");
  boost::intrusive_ptr<FileDataInput> input(new FileDataInput(path));
  char buffer[8] = {};
  EXPECT_EQ(input->Read(buffer, 3), 3u);
  EXPECT_EQ(input->Read(buffer, sizeof buffer), 2u);
  EXPECT_EQ(std::string(buffer, 2), "de");
  EXPECT_EQ(input->Read(buffer, sizeof buffer), 0u);
}

// A full device takes the bytes into the stream's buffer and fails when the
// buffer goes out: in Write for more than the buffer holds, else in Close.
TEST_F(FileStreams, AFullDeviceFailsInWriteOrClose) {
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  boost::intrusive_ptr<FileDataOutput> small(new FileDataOutput("/dev/full"));
  small->Write("x", 1);
  try {
    small->Close();
    ADD_FAILURE() << "Close() reported no failed flush";
  } catch (const StreamError& error) {
    EXPECT_NE(std::string(error.what()).find("cannot flush '/dev/full'"), std::string::npos)
        << error.what();
    EXPECT_NE(std::string(error.what()).find(std::strerror(ENOSPC)), std::string::npos)
        << error.what();
  }

  boost::intrusive_ptr<FileDataOutput> big(new FileDataOutput("/dev/full"));
  const std::string bytes(1 << 16, 'x');
  EXPECT_THROW(big->Write(bytes.data(), bytes.size()), StreamError);
}

TEST_F(FileStreams, StreamsDestroyedUnclosedCloseTheirFiles) {
  const std::string path = (directory / "unclosed.bin").string();
  const std::size_t before = OpenDescriptorCount();
  {
    boost::intrusive_ptr<FileDataOutput> output(new FileDataOutput(path));
    output->Write("kept", 4);
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
  EXPECT_EQ(FileBytes(path), "kept");
  {
    boost::intrusive_ptr<FileDataInput> input(new FileDataInput(path));
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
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

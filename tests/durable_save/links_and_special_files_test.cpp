// What a save does with symbolic links and with files that cannot be
// replaced whole: links are followed to the file they lead to, which is
// replaced while the links stay, at most kMostSymbolicLinks in a row; a
// FIFO or a device is refused and left as it is, or, when the output is
// made to write into one, written into in place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <boost/intrusive_ptr.hpp>

#include <core/AtomicFileOutput.h>
#include <core/ScratchDirectory.h>
#include <core/StreamError.h>

#include "SaveDirectory.h"

namespace Zeltra {
namespace Testing {
namespace {

namespace fs = std::filesystem;
using Core::AtomicFileOutput;
using Core::FollowLinks;
using Core::ScratchDirectory;
using Core::SpecialFiles;

void Save(const std::string& path, const std::string& bytes,
          SpecialFiles specialFiles = SpecialFiles::kRefuse) {
  const boost::intrusive_ptr<AtomicFileOutput> out(new AtomicFileOutput(path, specialFiles));
  out->Write(bytes.data(), bytes.size());
  out->Commit();
}

// The error of `save`, or "" when it succeeds.
template <class Save>
std::string ErrorOf(Save save) {
  try {
    save();
    return "";
  } catch (const Core::StreamError& error) {
    return error.what();
  }
}

class LinksAndSpecialFiles : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return directory.File(name); }

  ScratchDirectory directory{"zeltra-links-"};
};

struct LinkCase {
  const char* description;
  std::vector<std::pair<const char*, const char*>> links;  // name, what it holds
  const char* saved;                                       // the path saved to
  const char* written;                                     // the file replaced
};

const LinkCase kLinkCases[] = {
    {"a link to an existing file", {{"link", "real"}}, "link", "real"},
    {"a link to a file in another directory", {{"link", "sub/real"}}, "link", "sub/real"},
    {"a chain, each link relative to its own directory",
     {{"sub/inner", "../real"}, {"outer", "sub/inner"}},
     "outer",
     "real"},
    {"a dangling link, whose target the save creates", {{"link", "sub/new"}}, "link", "sub/new"},
};

TEST_F(LinksAndSpecialFiles, ASaveThroughLinksReplacesTheFileTheyLeadTo) {
  for (const LinkCase& test : kLinkCases) {
    SCOPED_TRACE(test.description);
    ScratchDirectory here("zeltra-links-");
    fs::create_directory(here.File("sub"));
    WriteFileBytes(here.File("real"), "old");
    WriteFileBytes(here.File("sub/real"), "old");
    for (const auto& [name, target] : test.links) {
      fs::create_symlink(target, here.File(name));
    }
    Save(here.File(test.saved), "new");
    EXPECT_EQ(FileBytes(here.File(test.written)), "new");
    for (const auto& [name, target] : test.links) {
      EXPECT_TRUE(fs::is_symlink(here.File(name))) << name;
      EXPECT_EQ(fs::read_symlink(here.File(name)), target);
    }
    EXPECT_TRUE(fs::equivalent(here.File(test.saved), here.File(test.written)));
  }
}

// As many links in a row as the kernel follows in one path are followed;
// one more, or a loop, is refused, and nothing is created.
TEST_F(LinksAndSpecialFiles, LinksThatDoNotEndAreRefused) {
  fs::create_symlink("end", File("link0"));
  for (int i = 1; i <= Core::kMostSymbolicLinks; ++i) {
    fs::create_symlink("link" + std::to_string(i - 1), File("link" + std::to_string(i)));
  }
  const std::string longest = File("link" + std::to_string(Core::kMostSymbolicLinks - 1));
  EXPECT_EQ(FollowLinks(longest), File("end"));
  Save(longest, "new");
  EXPECT_EQ(FileBytes(File("end")), "new");

  fs::create_symlink("loop.b", File("loop.a"));
  fs::create_symlink("loop.a", File("loop.b"));
  const std::vector<std::string> before = NamesIn(directory.Path());
  for (const std::string& path :
       {File("link" + std::to_string(Core::kMostSymbolicLinks)), File("loop.a")}) {
    SCOPED_TRACE(path);
    const std::string error = ErrorOf([&] { Save(path, "newer"); });
    EXPECT_NE(error.find("more than 40 symbolic links follow one another"), std::string::npos)
        << error;
  }
  EXPECT_EQ(NamesIn(directory.Path()), before);
  EXPECT_EQ(FileBytes(File("end")), "new");
}

// A FIFO or a device cannot be replaced whole: by default it is refused and
// left as it is, also behind a link.
TEST_F(LinksAndSpecialFiles, FilesThatCannotBeReplacedWholeAreRefused) {
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", File("to_fifo"));
  fs::create_symlink("/dev/null", File("to_null"));
  const struct {
    const char* path;
    const char* kind;
  } kCases[] = {{"fifo", "a FIFO"}, {"to_fifo", "a FIFO"}, {"to_null", "a character device"}};
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.path);
    const std::string error = ErrorOf([&] { Save(File(test.path), "new"); });
    EXPECT_NE(error.find(std::string("it is ") + test.kind + ", which a save cannot replace"),
              std::string::npos)
        << error;
  }
  struct stat status {};
  ASSERT_EQ(::lstat(File("fifo").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_TRUE(fs::is_symlink(File("to_null")));
  EXPECT_EQ(NamesIn(directory.Path()), (std::vector<std::string>{"fifo", "to_fifo", "to_null"}));
}

// Written into: a FIFO's reader gets the bytes, and the output says that it
// cannot seek; a FIFO that nobody reads is refused at once.
TEST_F(LinksAndSpecialFiles, AFifoIsWrittenIntoWhenAsked) {
  const std::string fifo = File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string refused = ErrorOf([&] { Save(fifo, "new", SpecialFiles::kWriteInto); });
  EXPECT_NE(refused.find("it is a FIFO that no process has open for reading"), std::string::npos)
      << refused;

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    const boost::intrusive_ptr<AtomicFileOutput> out(
        new AtomicFileOutput(fifo, SpecialFiles::kWriteInto));
    EXPECT_TRUE(out->WritesInPlace());
    EXPECT_FALSE(out->Seekable());
    out->Write("new bytes", 9);
    EXPECT_THROW(out->Seek(0, SEEK_SET), Core::StreamError);
    out->Commit();
  }
  char buffer[32] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 9);
  EXPECT_EQ(std::string(buffer), "new bytes");
  ::close(reader);
  EXPECT_EQ(NamesIn(directory.Path()), std::vector<std::string>{"fifo"});
}

// A character device written into: /dev/null takes the bytes and can seek,
// /dev/full fails the commit (or the write) with the system's reason.
TEST_F(LinksAndSpecialFiles, ACharacterDeviceIsWrittenIntoWhenAsked) {
  fs::create_symlink("/dev/null", File("null"));
  fs::create_symlink("/dev/full", File("full"));
  {
    const boost::intrusive_ptr<AtomicFileOutput> out(
        new AtomicFileOutput(File("null"), SpecialFiles::kWriteInto));
    EXPECT_TRUE(out->WritesInPlace());
    EXPECT_TRUE(out->Seekable());
    out->Write("new", 3);
    out->Commit();
  }
  const std::string error = ErrorOf([&] { Save(File("full"), "new", SpecialFiles::kWriteInto); });
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_EQ(NamesIn(directory.Path()), (std::vector<std::string>{"full", "null"}));
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

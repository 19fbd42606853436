// The example host loading a settings file that is missing, unreadable,
// empty, truncated or not a settings tree: it reports the file's path and
// the reason, exits with status 1 and changes nothing, neither the file nor
// the one it was asked to save to.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

namespace fs = std::filesystem;

struct HostRun {
  int status = -1;  // exit status, or -1 when the host did not exit normally
  std::string output;
};

// Runs the example host with `args` and collects what it prints on both
// streams.
HostRun RunHost(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string host = ZELTRA_EXAMPLE_HOST;
  argv.push_back(host.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  int channel[2];
  if (::pipe(channel) != 0) {
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(channel[1], 1);
    ::dup2(channel[1], 2);
    ::close(channel[0]);
    ::close(channel[1]);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(channel[1]);
  HostRun run;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) {
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  return run;
}

std::string FileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a saved decoder policy holds: one disabled name.
std::string SavedSettings() {
  boost::intrusive_ptr<Proc::PolicyDefault> policy = Proc::PolicyDefault::CreateDecoderPolicy();
  policy->SetImplementationDisabled(IFormatCodecVideo::CODEC_ID_H264,
                                    IFormatCodecVideo::DECODER_CUDA_H264_IMPL, true);
  return SerializedBytes(*policy);
}

Core::Property NotASettingsTree() {
  Core::Property root;
  root.SetChild("Order");
  root.SetChild("Colours").SetString("blue");
  return root;
}

Core::Property OrderEntryNotAList() {
  Core::Property root;
  root.SetChild("Order").SetChild("h264").SetChild("nested");
  root.SetChild("Disabled");
  return root;
}

enum class Setup { kNone, kBytes, kDirectory };

struct LoadingCase {
  const char* description;
  Setup setup;
  std::string bytes;
  const char* reason;  // a part of the report besides the path
};

const LoadingCase kLoadingCases[] = {
    {"missing", Setup::kNone, "", "No such file or directory"},
    {"a directory", Setup::kDirectory, "", "Is a directory"},
    {"empty", Setup::kBytes, "", "is empty"},
    {"truncated in the header", Setup::kBytes, SavedSettings().substr(0, 3),
     "truncated stream: the format version is missing"},
    {"truncated in the tree", Setup::kBytes, SavedSettings().substr(0, SavedSettings().size() - 5),
     "truncated stream"},
    {"not a property stream", Setup::kBytes, "garbage", "not a property stream"},
    {"a property tree without the groups", Setup::kBytes, TreeBytes(NotASettingsTree()),
     "not a settings tree: it has no 'Disabled' group"},
    {"a group entry that is not a list of names", Setup::kBytes, TreeBytes(OrderEntryNotAList()),
     "not a settings tree: 'h264' in the 'Order' group is not a list of names"},
    {"bytes after the tree", Setup::kBytes, SavedSettings() + "tail",
     "not a settings tree: 4 bytes follow the tree"},
};

class ExampleHostLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = fs::temp_directory_path() /
                ("zeltra-loading-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(directory);
    fs::create_directories(directory);
    WriteFileBytes(directory / "out.settings", kPrevious);
  }
  void TearDown() override { fs::remove_all(directory); }

  // Loads `settings`, disables a name and saves to out.settings.
  HostRun LoadAndSave(const fs::path& settings) const {
    return RunHost({"decoder", "h264", "decoder.cuda.h264", "decoder.im_sw.h264", "--load",
                    settings.string(), "--disable", "decoder.im_sw.h264", "--save",
                    (directory / "out.settings").string()});
  }

  const std::string kPrevious = "the previous settings";
  fs::path directory;
};

TEST_F(ExampleHostLoading, BadFilesAreReportedAndChangeNothing) {
  for (const LoadingCase& test : kLoadingCases) {
    SCOPED_TRACE(test.description);
    const fs::path settings = directory / "in.settings";
    fs::remove_all(settings);
    if (test.setup == Setup::kBytes) {
      WriteFileBytes(settings, test.bytes);
    } else if (test.setup == Setup::kDirectory) {
      fs::create_directory(settings);
    }

    const HostRun run = LoadAndSave(settings);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("'" + settings.string() + "'"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(test.reason), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Trial order"), std::string::npos) << run.output;
    EXPECT_EQ(FileBytes(directory / "out.settings"), kPrevious);
    if (test.setup == Setup::kBytes) {
      EXPECT_EQ(FileBytes(settings), test.bytes);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()),
              test.setup == Setup::kNone ? 1 : 2);
  }
}

// The same request with a good file goes through and saves, so the checks
// above see a request that would have changed the saved file.
TEST_F(ExampleHostLoading, AGoodFileIsMergedAndSaved) {
  const fs::path settings = directory / "in.settings";
  WriteFileBytes(settings, SavedSettings());
  const HostRun run = LoadAndSave(settings);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Trial order: (none)"), std::string::npos) << run.output;
  boost::intrusive_ptr<Proc::PolicyDefault> saved(new Proc::PolicyDefault);
  saved->Deserialize(new Core::MemoryDataInput(FileBytes(directory / "out.settings")));
  EXPECT_TRUE(saved->IsImplementationDisabled("h264", "decoder.cuda.h264"));
  EXPECT_TRUE(saved->IsImplementationDisabled("h264", "decoder.im_sw.h264"));
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

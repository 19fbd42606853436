// Removal on SIGINT, SIGTERM, SIGHUP and SIGPIPE: a registered directory
// goes with its files and its empty directories, more of them than one read
// of the directory returns; an unregistered path stays; the program ends by
// the signal. A signal ignored before the handler is installed stays
// ignored.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <core/RemovalOnSignal.h>
#include <core/ScratchDirectory.h>

#include "ChildProcess.h"
#include "SaveDirectory.h"

namespace Zeltra {
namespace Testing {
namespace {

using Core::ScratchDirectory;
namespace fs = std::filesystem;

TEST(RemovalOnSignal, RemovesRegisteredPathsAndEndsByTheSignal) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(signal);
    ScratchDirectory directory("zeltra-removal-on-signal-");
    const std::string scratch = directory.File("scratch");
    const std::string released = directory.File("released");
    const std::string file = directory.File("file");
    const ChildReport report = RunInChild([&] {
      fs::create_directories(scratch + "/empty");
      // Names long enough that the entries fill several reads of 4 KiB.
      for (int index = 0; index < 300; ++index) {
        WriteFileBytes(scratch + "/" + std::string(40, 'f') + std::to_string(index), "x");
      }
      WriteFileBytes(released, "kept");
      WriteFileBytes(file, "x");
      Core::InstallRemovalOnSignal();
      Core::RegisterRemovalOnSignal(scratch, true);
      Core::UnregisterRemovalOnSignal(Core::RegisterRemovalOnSignal(released, false));
      Core::RegisterRemovalOnSignal(file, false);
      std::raise(signal);
      return std::string("the signal did not end the process");
    });
    EXPECT_EQ(report.signal, signal) << report.text;
    EXPECT_EQ(NamesIn(directory.Path()), std::vector<std::string>{"released"});
  }
}

TEST(RemovalOnSignal, IgnoredSignalStaysIgnored) {
  for (const int signal : {SIGINT, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(signal);
    ScratchDirectory directory("zeltra-removal-on-signal-");
    const std::string file = directory.File("file");
    const ChildReport report = RunInChild([&] {
      WriteFileBytes(file, "x");
      std::signal(signal, SIG_IGN);
      Core::InstallRemovalOnSignal();
      Core::RegisterRemovalOnSignal(file, false);
      std::raise(signal);
      return std::string("ignored");
    });
    EXPECT_EQ(report.signal, 0);
    EXPECT_EQ(report.text, "ignored");
    EXPECT_EQ(NamesIn(directory.Path()), std::vector<std::string>{"file"});
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

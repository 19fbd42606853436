// Saving a file through AtomicFileOutput: the new contents replace the old
// ones whole, and a failure at any step before the rename leaves the old
// file exactly as it was and no temporary behind. Every failure is produced
// without privileges: a file-size limit, a seccomp filter that fails one
// system call, a directory where the file should go. Each test runs with
// both kinds of temporary, the unnamed one and the named one used where the
// file system has no unnamed files.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <core/AtomicFileOutput.h>
#include <core/Property.h>
#include <core/RemovalOnSignal.h>
#include <core/ScratchDirectory.h>
#include <core/StreamError.h>

#include "../TestSupport.h"
#include "ChildProcess.h"
#include "SaveDirectory.h"
#include "SystemCallFaults.h"

namespace Zeltra {
namespace Testing {
namespace {

using Core::ScratchDirectory;
namespace fs = std::filesystem;
using Core::AtomicFileOutput;
using Core::Property;

constexpr char kTarget[] = "policy.settings";

// A tree of about `bytes` bytes whose contents say which one it is.
Property TreeOf(const std::string& label, std::size_t bytes) {
  Property root;
  root.SetChild("label").SetString(label);
  root.SetChild("payload").SetString(std::string(bytes, label.empty() ? '.' : label[0]));
  return root;
}

const std::string kOldBytes = TreeBytes(TreeOf("old", 100));

class DurableSave : public ::testing::TestWithParam<TemporaryKind> {
 protected:
  void SetUp() override {
    std::string why;
    if (!CanUse(GetParam(), directory.Path(), &why)) {
      GTEST_SKIP() << Describe(GetParam()) << " cannot be tested: " << why;
    }
  }

  // Runs `body` in a child process whose saves use the kind of temporary
  // under test.
  ChildReport InChild(const std::function<std::string()>& body) const {
    const TemporaryKind kind = GetParam();
    return RunInChild([kind, &body] {
      std::string why;
      if (!UseTemporaryKind(kind, &why)) {
        return "cannot use the temporary: " + why;
      }
      return body();
    });
  }

  std::vector<std::string> OnlyTheTarget() const { return {kTarget}; }

  ScratchDirectory directory{"zeltra-save-"};
  const std::string target = directory.File(kTarget);
};

// What stands at the target after a failed save.
enum class Left { kOldFile, kNewFile, kDirectory };

struct FailureCase {
  const char* description;
  // The failure to arrange in the child, given the descriptors that the
  // directory and the temporary will get.
  SystemCallFaults (*faults)(TemporaryKind, const std::vector<int>&);
  rlim_t fileSizeLimit;   // 0: none
  std::size_t treeBytes;  // size of the new tree
  const char* message;    // a part of the StreamError's what()
  Left left;
};

SystemCallFaults NoFaults(TemporaryKind, const std::vector<int>&) { return {}; }

const FailureCase kFailureCases[] = {
    {"the temporary cannot be created",
     [](TemporaryKind kind, const std::vector<int>&) {
       return SystemCallFaults{kind == TemporaryKind::kUnnamed ? FailUnnamedFiles(EACCES)
                                                               : FailExclusiveCreation(EACCES)};
     },
     0, 100, "cannot create a file in", Left::kOldFile},
    // The stream's buffer holds 4 KiB: a bigger tree fails in Write, a
    // smaller one when Commit flushes it.
    {"a write runs into the file-size limit", NoFaults, 16 * 1024, 256 * 1024, "File too large",
     Left::kOldFile},
    {"the flush runs into the file-size limit", NoFaults, 512, 2000, "File too large",
     Left::kOldFile},
    {"forcing the file to disk fails",
     [](TemporaryKind, const std::vector<int>&) {
       return SystemCallFaults{FailEveryCall(SYS_fsync, EIO)};
     },
     0, 100, "cannot force to disk", Left::kOldFile},
    // An unnamed temporary only: a named one has its name from the start.
    {"naming the unnamed file fails",
     [](TemporaryKind kind, const std::vector<int>&) {
       return kind == TemporaryKind::kUnnamed ? SystemCallFaults{FailEveryCall(SYS_linkat, EPERM)}
                                              : SystemCallFaults{};
     },
     0, 100, "cannot name the new file", Left::kOldFile},
    {"closing the file fails",
     [](TemporaryKind, const std::vector<int>& next) {
       return SystemCallFaults{FailFromDescriptor(SYS_close, next[1], EIO)};
     },
     0, 100, "cannot close", Left::kOldFile},
    {"the rename fails", [](TemporaryKind, const std::vector<int>&) { return FailRenames(EXDEV); },
     0, 100, "cannot rename the new file over", Left::kOldFile},
    // A directory at the target is refused before anything is created.
    {"a non-empty directory stands at the target", NoFaults, 0, 100, "it is a directory",
     Left::kDirectory},
    // Failures in the setup after the temporary exists, named or not.
    {"the new file cannot be given the target's mode",
     [](TemporaryKind, const std::vector<int>&) {
       return SystemCallFaults{FailEveryCall(SYS_fchmod, EPERM)};
     },
     0, 100, "cannot give the new file the mode of", Left::kOldFile},
    {"the stream on the new file cannot be opened",
     [](TemporaryKind, const std::vector<int>&) {
       return SystemCallFaults{FailEveryCall(SYS_fcntl, EBADF)};
     },
     0, 100, "cannot open '", Left::kOldFile},
    {"forcing the directory to disk fails after the rename",
     [](TemporaryKind, const std::vector<int>& next) {
       return SystemCallFaults{FailOnDescriptor(SYS_fsync, next[0], EIO)};
     },
     0, 100, "the new contents are in place", Left::kNewFile},
};

TEST_P(DurableSave, EveryFailureIsReportedAndLeavesNoTemporary) {
  const bool canFault = SystemCallFaultsAvailable();
  for (const FailureCase& test : kFailureCases) {
    SCOPED_TRACE(test.description);
    const bool needsFaults = test.faults != &NoFaults;
    if (needsFaults && !canFault) {
      std::cout << "[  SKIPPED ] " << test.description << ": seccomp filters are not available\n";
      continue;
    }
    fs::remove_all(target);
    if (test.left == Left::kDirectory) {
      fs::create_directory(target);
      WriteFileBytes(directory.File(std::string(kTarget) + "/keep"), kOldBytes);
    } else {
      WriteFileBytes(target, kOldBytes);
    }
    const Property tree = TreeOf("new", test.treeBytes);
    const SystemCallFaults planned = test.faults(GetParam(), {0, 0});
    if (needsFaults && planned.empty()) {
      continue;  // no such step with this kind of temporary
    }

    const ChildReport report = InChild([&] {
      if (test.fileSizeLimit != 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{test.fileSizeLimit, test.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
          return std::string("cannot set the file-size limit");
        }
      }
      std::string why;
      const SystemCallFaults faults = test.faults(GetParam(), NextDescriptors(2));
      if (!faults.empty() && !InstallSystemCallFaults(faults, &why)) {
        return why;
      }
      Core::SavePropertyTree(tree, target);
      return std::string("saved");
    });

    ASSERT_TRUE(report.exitedNormally) << report.text;
    EXPECT_EQ(report.text.rfind("StreamError: ", 0), 0u) << report.text;
    EXPECT_NE(report.text.find(test.message), std::string::npos) << report.text;
    EXPECT_NE(report.text.find(directory.Path().string()), std::string::npos) << report.text;
    EXPECT_EQ(NamesIn(directory.Path()), OnlyTheTarget());
    switch (test.left) {
      case Left::kOldFile:
        EXPECT_EQ(FileBytes(target), kOldBytes);
        break;
      case Left::kNewFile:
        EXPECT_EQ(FileBytes(target), TreeBytes(tree));
        break;
      case Left::kDirectory:
        EXPECT_EQ(FileBytes(directory.File(std::string(kTarget) + "/keep")), kOldBytes);
        break;
    }
  }
}

TEST_P(DurableSave, CommitReplacesTheFileAndClosesEverything) {
  WriteFileBytes(target, kOldBytes);
  const Property tree = TreeOf("new", 10000);
  const ChildReport report = InChild([&] {
    const std::size_t before = OpenDescriptorCount();
    Core::SavePropertyTree(tree, target);
    return "open descriptors left: " + std::to_string(OpenDescriptorCount() - before);
  });
  EXPECT_EQ(report.text, "open descriptors left: 0");
  EXPECT_EQ(FileBytes(target), TreeBytes(tree));
  EXPECT_EQ(NamesIn(directory.Path()), OnlyTheTarget());
}

// While the new contents are written, an unnamed temporary is nowhere in the
// directory and a named one is; an output released without Commit() leaves
// the directory as it was and closes its descriptors.
TEST_P(DurableSave, UncommittedOutputLeavesNothing) {
  WriteFileBytes(target, kOldBytes);
  const ChildReport report = InChild([&] {
    const std::size_t before = OpenDescriptorCount();
    std::string text;
    {
      const boost::intrusive_ptr<AtomicFileOutput> output(new AtomicFileOutput(target));
      output->Write("new", 3);
      for (const std::string& name : NamesIn(directory.Path())) {
        text += (name == kTarget                 ? "target"
                 : IsTemporaryFor(name, kTarget) ? "temporary"
                                                 : name) +
                std::string(" ");
      }
    }
    return text + "| open descriptors left: " + std::to_string(OpenDescriptorCount() - before);
  });
  const char* expected = GetParam() == TemporaryKind::kUnnamed
                             ? "target | open descriptors left: 0"
                             : "temporary target | open descriptors left: 0";
  EXPECT_EQ(report.text, expected);
  EXPECT_EQ(NamesIn(directory.Path()), OnlyTheTarget());
  EXPECT_EQ(FileBytes(target), kOldBytes);
}

TEST_P(DurableSave, CommitAfterAFailedWriteFails) {
  WriteFileBytes(target, kOldBytes);
  const ChildReport report = InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8192, 8192};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const boost::intrusive_ptr<AtomicFileOutput> output(new AtomicFileOutput(target));
    const std::string big(64 * 1024, 'x');
    try {
      output->Write(big.data(), big.size());
      return std::string("the write did not fail");
    } catch (const Core::StreamError&) {
      // A careless caller goes on.
    }
    output->Commit();
    return std::string("committed");
  });
  EXPECT_EQ(report.text.rfind("StreamError: ", 0), 0u) << report.text;
  EXPECT_NE(report.text.find("an earlier write failed"), std::string::npos) << report.text;
  EXPECT_EQ(NamesIn(directory.Path()), OnlyTheTarget());
  EXPECT_EQ(FileBytes(target), kOldBytes);
}

TEST_P(DurableSave, KeepsTheModeOfTheReplacedFileOrGivesThePlainOne) {
  const ChildReport report = InChild([&] {
    ::umask(027);
    const std::string fresh = directory.File("fresh");
    Core::SavePropertyTree(TreeOf("new", 10), fresh);
    WriteFileBytes(target, kOldBytes);
    ::chmod(target.c_str(), 0604);
    Core::SavePropertyTree(TreeOf("new", 10), target);
    struct stat freshStatus {};
    struct stat targetStatus {};
    ::stat(fresh.c_str(), &freshStatus);
    ::stat(target.c_str(), &targetStatus);
    return std::to_string(freshStatus.st_mode & 07777) + " " +
           std::to_string(targetStatus.st_mode & 07777);
  });
  EXPECT_EQ(report.text, std::to_string(0640) + " " + std::to_string(0604));
}

// Only the permission bits pass to the new file: a setuid, setgid or sticky
// file becomes a plain one.
TEST_P(DurableSave, KeepsOnlyThePermissionBits) {
  for (const mode_t mode : {0604, 06777, 01755, 02750}) {
    SCOPED_TRACE(mode);
    const ChildReport report = InChild([&] {
      WriteFileBytes(target, kOldBytes);
      ::chmod(target.c_str(), mode);
      Core::SavePropertyTree(TreeOf("new", 10), target);
      struct stat status {};
      ::stat(target.c_str(), &status);
      return std::to_string(status.st_mode & 07777);
    });
    EXPECT_EQ(report.text, std::to_string(mode & 0777));
  }
}

// A privileged saver keeps the owner and group of the file it replaces, so
// that root editing a user's file leaves it the user's.
TEST_P(DurableSave, KeepsTheOwnerAndGroupWhereItMay) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only a privileged saver may give a file to another user";
  }
  const ChildReport report = InChild([&] {
    WriteFileBytes(target, kOldBytes);
    ::chmod(target.c_str(), 0640);
    if (::chown(target.c_str(), 4321, 4322) != 0) {
      return std::string("cannot give the file away");
    }
    Core::SavePropertyTree(TreeOf("new", 10), target);
    struct stat status {};
    ::stat(target.c_str(), &status);
    return std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) + " " +
           std::to_string(status.st_mode & 07777);
  });
  EXPECT_EQ(report.text, "4321:4322 " + std::to_string(0640));
  EXPECT_EQ(FileBytes(target), TreeBytes(TreeOf("new", 10)));
}

// A path that names no file is refused before anything is created, in the
// working directory or in the directory that the path names.
TEST_P(DurableSave, PathsNamingNoFileCreateNothing) {
  const std::string sub = directory.File("sub");
  fs::create_directory(sub);
  const ChildReport report = InChild([&] {
    if (::chdir(directory.Path().c_str()) != 0) {
      return std::string("cannot enter the directory");
    }
    std::string text;
    for (const char* path : {"", "sub/", ".", "..", "sub/.", "sub/.."}) {
      try {
        Core::SavePropertyTree(TreeOf("new", 10), path);
        text += std::string(path) + " saved; ";
      } catch (const Core::StreamError& error) {
        const std::string what = error.what();
        text += what.find("the path names no file") != std::string::npos ? "refused; " : what;
      }
    }
    return text;
  });
  EXPECT_EQ(report.text, "refused; refused; refused; refused; refused; refused; ");
  EXPECT_EQ(NamesIn(directory.Path()), std::vector<std::string>{"sub"});
  EXPECT_TRUE(fs::is_empty(sub));
}

// Any name that the file system takes can be saved, the longest too: the
// temporary's name keeps within the limit by taking less of the target's.
TEST_P(DurableSave, SavesTargetsOfTheLongestNames) {
  for (const std::size_t length : {200, 236, 255}) {
    SCOPED_TRACE(length);
    ScratchDirectory here("zeltra-save-");
    const std::string name(length, 'n');
    const ChildReport report = InChild([&] {
      Core::SavePropertyTree(TreeOf("new", 10), here.File(name));
      return std::string("saved");
    });
    EXPECT_EQ(report.text, "saved");
    EXPECT_EQ(NamesIn(here.Path()), std::vector<std::string>{name});
  }
}

// SIGINT and SIGTERM remove a named temporary, once the program installed
// the handler, and end the program by the signal; without the handler the
// temporary stays, for the next save to clean up.
TEST_P(DurableSave, SignalsRemoveTheTemporary) {
  if (GetParam() != TemporaryKind::kNamed) {
    GTEST_SKIP() << "an unnamed temporary goes with its process anyway";
  }
  const struct {
    int signal;
    bool installed;
    std::size_t namesLeft;
  } cases[] = {{SIGTERM, true, 1}, {SIGINT, true, 1}, {SIGTERM, false, 2}};
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.signal) + (test.installed ? " handled" : " not handled"));
    fs::remove_all(target);
    for (const std::string& name : NamesIn(directory.Path())) {
      fs::remove(directory.File(name));
    }
    WriteFileBytes(target, kOldBytes);
    const ChildReport report = InChild([&] {
      if (test.installed) {
        Core::InstallRemovalOnSignal();
      }
      const boost::intrusive_ptr<AtomicFileOutput> output(new AtomicFileOutput(target));
      output->Write("new", 3);
      ::raise(test.signal);
      return std::string("the signal did not end the process");
    });
    EXPECT_EQ(report.signal, test.signal) << report.text;
    EXPECT_EQ(NamesIn(directory.Path()).size(), test.namesLeft);
    EXPECT_EQ(FileBytes(target), kOldBytes);
  }
}

TEST_P(DurableSave, SeekFillsInEarlierBytes) {
  const ChildReport report = InChild([&] {
    const boost::intrusive_ptr<AtomicFileOutput> output(new AtomicFileOutput(target));
    output->Write("hello world", 11);
    const auto start = output->Seek(0, SEEK_SET);
    output->Write("J", 1);
    const auto end = output->Seek(0, SEEK_END);
    output->Commit();
    return std::to_string(start) + " " + std::to_string(end);
  });
  EXPECT_EQ(report.text, "0 11");
  EXPECT_EQ(FileBytes(target), "Jello world");
}

TEST_P(DurableSave, NothingIsAcceptedAfterCommit) {
  const ChildReport report = InChild([&] {
    const boost::intrusive_ptr<AtomicFileOutput> output(new AtomicFileOutput(target));
    output->Write("once", 4);
    output->Commit();
    std::string text;
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { output->Write("x", 1); }, [&] { output->Commit(); },
             [&] { output->Seek(0, SEEK_SET); }}) {
      try {
        call();
        text += "accepted ";
      } catch (const Core::StreamError&) {
        text += "refused ";
      }
    }
    return text;
  });
  EXPECT_EQ(report.text, "refused refused refused ");
  EXPECT_EQ(FileBytes(target), "once");
}

INSTANTIATE_TEST_SUITE_P(Temporaries, DurableSave,
                         ::testing::Values(TemporaryKind::kUnnamed, TemporaryKind::kNamed),
                         [](const ::testing::TestParamInfo<TemporaryKind>& info) {
                           return std::string(info.param == TemporaryKind::kUnnamed ? "Unnamed"
                                                                                    : "Named");
                         });

// A named temporary left by a process that no longer exists goes with the
// next save to the same path; everything else in the directory stays.
TEST(StaleTemporaries, OnlyThoseOfDeadProcessesForTheTargetGo) {
  ScratchDirectory directory("zeltra-save-");
  const pid_t dead = ::fork();
  if (dead == 0) {
    _exit(0);
  }
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const std::string deadPid = std::to_string(dead);
  const std::string livePid = std::to_string(::getppid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {".policy.settings." + deadPid + "-0-17.tmp", true},
      {".policy.settings." + deadPid + "-12-3.tmp", true},
      {".policy.settings." + livePid + "-0-17.tmp", false},
      {".policy.settings." + std::to_string(::getpid()) + "-0-17.tmp", false},
      {".other.settings." + deadPid + "-0-17.tmp", false},
      {".policy.settings.old." + deadPid + "-0-17.tmp", false},
      {".policy.settings." + deadPid + "-0-17.tmp.keep", false},
      {".policy.settings." + deadPid + "-0.tmp", false},
      {".policy.settings." + deadPid + "-0-x.tmp", false},
      {"policy.settings." + deadPid + "-0-17.tmp", false},
  };
  for (const auto& test : cases) {
    WriteFileBytes(directory.File(test.name), "left");
  }
  Core::SavePropertyTree(TreeOf("new", 10), directory.File(kTarget));
  for (const auto& test : cases) {
    EXPECT_EQ(!fs::exists(directory.File(test.name)), test.removed) << test.name;
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

// A process killed at a random moment while it saves a file again and again:
// the file always reads back as one whole tree, the last one saved or the one
// before, never a part of one or a mix of two; and the temporaries of killed
// savers do not pile up.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include <core/AtomicFileOutput.h>
#include <core/FileStreams.h>
#include <core/Property.h>
#include <core/PropertySerializer.h>
#include <core/ScratchDirectory.h>

#include "SaveDirectory.h"

namespace Zeltra {
namespace Testing {
namespace {

using Core::Property;
using Core::ScratchDirectory;

constexpr char kTarget[] = "policy.settings";
constexpr int kKills = 40;
// Big enough that writing a tree takes many system calls.
constexpr std::size_t kParts = 48;
constexpr std::size_t kPartBytes = 1500;

std::string PartText(std::uint64_t generation, std::size_t part) {
  const std::string stamp = std::to_string(generation) + ":" + std::to_string(part) + ";";
  std::string text;
  while (text.size() < kPartBytes) {
    text += stamp;
  }
  return text;
}

// A tree that says, in every part, which generation it is.
Property GenerationTree(std::uint64_t generation) {
  Property root;
  root.SetChild("generation").SetString(std::to_string(generation));
  Property& parts = root.SetChild("parts");
  parts.SetArrayType();
  for (std::size_t part = 0; part < kParts; ++part) {
    parts.Add(Property(PartText(generation, part)));
  }
  root.SetChild("end").SetString(std::to_string(generation));
  return root;
}

// The generation of `tree` when it is a whole tree made by GenerationTree.
std::optional<std::uint64_t> GenerationOf(const Property& tree) {
  if (!tree.ChildExists("generation") || !tree.ChildExists("parts") || !tree.ChildExists("end")) {
    return std::nullopt;
  }
  const std::uint64_t generation = std::stoull(tree["generation"].GetString());
  const Property& parts = tree["parts"];
  bool whole = parts.Count() == kParts && tree["end"].GetString() == std::to_string(generation);
  for (std::size_t part = 0; whole && part < kParts; ++part) {
    whole = parts[part].GetString() == PartText(generation, part);
  }
  return whole ? std::optional<std::uint64_t>(generation) : std::nullopt;
}

Property ReadTree(const std::string& path) {
  Property tree;
  Core::PropertySerializer::Deserialize(tree, new Core::FileDataInput(path), false);
  return tree;
}

// Saves the generations after the one at `path`, one after another, until
// killed.
[[noreturn]] void SaveForever(const std::string& path, TemporaryKind kind, pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::string why;
  if (::getppid() != parent || !UseTemporaryKind(kind, &why)) {
    _exit(2);
  }
  try {
    std::uint64_t generation = GenerationOf(ReadTree(path)).value_or(0);
    for (int round = 0; round < 100000; ++round) {
      Core::SavePropertyTree(GenerationTree(++generation), path);
    }
  } catch (...) {
    _exit(3);
  }
  _exit(0);
}

class InterruptedSave : public ::testing::TestWithParam<TemporaryKind> {};

TEST_P(InterruptedSave, TheFileIsAlwaysAWholeTree) {
  ScratchDirectory directory("zeltra-interrupted-save-");
  std::string why;
  if (!CanUse(GetParam(), directory.Path(), &why)) {
    GTEST_SKIP() << Describe(GetParam()) << " cannot be tested: " << why;
  }
  const std::string target = directory.File(kTarget);
  Core::SavePropertyTree(GenerationTree(0), target);

  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  std::uint64_t last = 0;
  int killedWithTemporary = 0;
  int kill = 0;
  // On a slow machine no save may complete in the first pauses: they grow
  // until one has.
  for (; kill < kKills || (last == 0 && kill < 8 * kKills); ++kill) {
    std::uniform_int_distribution<int> pause(0, 20000 << (kill / kKills));  // microseconds
    const pid_t parent = ::getpid();
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      SaveForever(target, GetParam(), parent);
    }
    ::usleep(static_cast<useconds_t>(pause(random)));
    ::kill(saver, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself, status " << status;

    Property tree;
    ASSERT_NO_THROW(tree = ReadTree(target)) << "after kill " << kill;
    const std::optional<std::uint64_t> generation = GenerationOf(tree);
    ASSERT_TRUE(generation.has_value()) << "a mixed tree after kill " << kill;
    EXPECT_GE(*generation, last) << "an older tree came back after kill " << kill;
    last = *generation;

    int temporaries = 0;
    for (const std::string& name : NamesIn(directory.Path())) {
      if (name != kTarget) {
        EXPECT_TRUE(IsTemporaryFor(name, kTarget)) << name;
        ++temporaries;
      }
    }
    // At most the one of the saver just killed: each saver's first save
    // removes what the savers before it left.
    EXPECT_LE(temporaries, 1) << "after kill " << kill;
    killedWithTemporary += temporaries;
  }
  EXPECT_GT(last, 0u) << "no save completed";
  std::cout << "[          ] " << kill << " kills, " << last << " saves completed, "
            << killedWithTemporary << " kills left a temporary\n";

  // A save by a live process clears what the last killed one left.
  Core::SavePropertyTree(GenerationTree(last + 1), target);
  EXPECT_EQ(NamesIn(directory.Path()), std::vector<std::string>{kTarget});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, InterruptedSave,
                         ::testing::Values(TemporaryKind::kUnnamed, TemporaryKind::kNamed),
                         [](const ::testing::TestParamInfo<TemporaryKind>& info) {
                           return std::string(info.param == TemporaryKind::kUnnamed ? "Unnamed"
                                                                                    : "Named");
                         });

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

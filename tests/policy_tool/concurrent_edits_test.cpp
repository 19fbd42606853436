// Every command of zeltra-policy that edits a settings file, taken from the
// program's table of commands, run by several editor processes at once on
// one file: no edit may be lost.
//
// Each editor works on a codec id of its own, so the edits of different
// editors commute, except those that replace the whole file (import), of
// which the last one wins. The file that the editors leave must therefore be
// what the same edits leave when run one after the other, each editor's in
// its own order, with some editor last. An editor that read the file before
// another one saved it, and saved after, would drop that editor's edit.
//
// The arguments come from the command's synopsis: FILE, CODEC and NAME...
// are filled in, the alternatives of (A | B) in turn, A in an editor's last
// edit, and the optional parts are left out, but for --wait; the JSON document
// that import reads from standard input is the edit's own. A command whose
// synopsis needs something else fails the test, naming it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <core/ScratchDirectory.h>

#include "CommandLine.h"
#include "Settings.h"
#include "SettingsFile.h"

namespace Zeltra {
namespace PolicyTool {
namespace {

using Tools::EditSettingsFile;
using Tools::ReadExistingSettingsFile;
using Tools::Settings;

constexpr int kEditors = 8;
constexpr int kEditsEach = 4;

std::string CodecOf(int editor) { return "codec." + std::to_string(editor); }

std::string NameOf(int editor, int edit) {
  return "name." + std::to_string(editor) + "." + std::to_string(edit);
}

// The settings that every run starts from: the even editors' names are
// disabled already, so that an edit that removes names has some to remove.
Settings StartingSettings() {
  Settings settings;
  for (int editor = 0; editor < kEditors; editor += 2) {
    for (int edit = 0; edit < kEditsEach; ++edit) {
      settings.m_disabled[CodecOf(editor)].insert(NameOf(editor, edit));
    }
  }
  return settings;
}

// One run of a command: its arguments and what it reads on standard input.
struct Invocation {
  std::vector<std::string> m_arguments;
  std::string m_input;
};

// The invocation of `command` for edit `edit` of editor `editor` on `file`;
// a placeholder that it cannot fill is added to `unfilled`.
Invocation InvocationOf(const CommandSummary& command, const std::string& file, int editor,
                        int edit, std::vector<std::string>& unfilled) {
  Invocation invocation;
  invocation.m_arguments = {"zeltra-policy", command.m_name};
  std::istringstream words(command.m_synopsis);
  std::string word;
  words >> word;  // the command's name
  while (words >> word) {
    if (word.front() == '[') {  // optional, up to its closing bracket
      while (word.back() != ']' && words >> word) {
      }
      continue;
    }
    if (word.front() == '(') {  // alternatives in turn, the first one last
      std::vector<std::string> alternatives(1);
      word.erase(0, 1);
      for (bool last = false; !last;) {
        last = word.back() == ')';
        if (last) {
          word.pop_back();
        }
        if (word == "|") {
          alternatives.emplace_back();
        } else if (!word.empty()) {
          alternatives.back() += (alternatives.back().empty() ? "" : " ") + word;
        }
        if (!last && !(words >> word)) {
          break;
        }
      }
      word = alternatives[static_cast<std::size_t>(kEditsEach - 1 - edit) % alternatives.size()];
    }
    if (word == "FILE") {
      invocation.m_arguments.push_back(file);
    } else if (word == "CODEC") {
      invocation.m_arguments.push_back(CodecOf(editor));
    } else if (word == "NAME...") {
      invocation.m_arguments.push_back(NameOf(editor, edit));
    } else if (word.rfind("--", 0) == 0 && word.find(' ') == std::string::npos) {
      invocation.m_arguments.push_back(word);
    } else {
      unfilled.push_back(word);
    }
  }
  if (command.m_synopsis.find("[--wait SECONDS]") == std::string::npos) {
    unfilled.emplace_back("[--wait SECONDS], which every edit takes");
  }
  invocation.m_arguments.insert(invocation.m_arguments.end(), {"--wait", "120"});
  invocation.m_input = R"({"order": {")" + CodecOf(editor) + R"(": [")" + NameOf(editor, edit) +
                       R"("]}, "disabled": {")" + CodecOf(editor) + R"(": [")" +
                       NameOf(editor, edit) + R"("]}})";
  return invocation;
}

// Runs `invocation` in process; "" when it succeeded, else what it printed.
std::string RunEdit(const Invocation& invocation) {
  std::vector<const char*> argv;
  for (const std::string& argument : invocation.m_arguments) {
    argv.push_back(argument.c_str());
  }
  std::istringstream in(invocation.m_input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunCommandLine(static_cast<int>(argv.size()), argv.data(), in, out, err);
  if (status == 0) {
    return "";
  }
  std::string problem = err.str();
  for (const std::string& argument : invocation.m_arguments) {
    problem += " " + argument;
  }
  return problem.empty() ? "exit status " + std::to_string(status) : problem;
}

void StartFrom(const std::string& file) {
  EditSettingsFile(file, std::chrono::milliseconds(0),
                   [](Settings& settings) { settings = StartingSettings(); });
}

TEST(ConcurrentEdits, NoEditOfAnyEditCommandIsLost) {
  std::vector<CommandSummary> edits;
  for (const CommandSummary& command : CommandTable()) {
    if (command.m_editsFile) {
      edits.push_back(command);
    }
  }
  ASSERT_FALSE(edits.empty()) << "the table of commands marks no command as an edit";

  for (const CommandSummary& command : edits) {
    SCOPED_TRACE(command.m_name);
    const Core::ScratchDirectory directory("zeltra-concurrent-edits-");
    const std::string shared = directory.File("shared.settings");
    const std::string alone = directory.File("alone.settings");

    std::vector<std::string> unfilled;
    std::vector<std::vector<Invocation>> editors(kEditors);
    std::vector<std::vector<Invocation>> sequential(kEditors);
    for (int editor = 0; editor < kEditors; ++editor) {
      for (int edit = 0; edit < kEditsEach; ++edit) {
        editors[editor].push_back(InvocationOf(command, shared, editor, edit, unfilled));
        sequential[editor].push_back(InvocationOf(command, alone, editor, edit, unfilled));
      }
    }
    ASSERT_TRUE(unfilled.empty()) << "no value for " << unfilled.front() << " in '"
                                  << command.m_synopsis << "'";

    // What the edits leave, run one after the other with each editor last.
    std::vector<Settings> serial;
    for (int last = 0; last < kEditors; ++last) {
      StartFrom(alone);
      for (int step = 1; step <= kEditors; ++step) {
        for (const Invocation& invocation : sequential[(last + step) % kEditors]) {
          ASSERT_EQ(RunEdit(invocation), "");
        }
      }
      serial.push_back(ReadExistingSettingsFile(alone));
    }
    ASSERT_NE(serial.front(), StartingSettings()) << "the edits change nothing";

    // The editors at once, one process each.
    StartFrom(shared);
    std::vector<pid_t> children;
    for (int editor = 0; editor < kEditors; ++editor) {
      const pid_t child = ::fork();
      ASSERT_NE(child, -1);
      if (child == 0) {
        for (const Invocation& invocation : editors[editor]) {
          const std::string problem = RunEdit(invocation);
          if (!problem.empty()) {
            std::ofstream(directory.File("editor." + std::to_string(editor))) << problem;
            ::_exit(1);
          }
        }
        ::_exit(0);
      }
      children.push_back(child);
    }
    for (int editor = 0; editor < kEditors; ++editor) {
      int status = 0;
      ASSERT_EQ(::waitpid(children[editor], &status, 0), children[editor]);
      const std::string report = directory.File("editor." + std::to_string(editor));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "editor " << editor << " failed: " << std::ifstream(report).rdbuf();
    }

    const Settings result = ReadExistingSettingsFile(shared);
    bool serializable = false;
    for (const Settings& settings : serial) {
      serializable = serializable || settings == result;
    }
    EXPECT_TRUE(serializable) << "the editors at once left other settings than any order of "
                                 "their edits one after the other";
  }
}

}  // namespace
}  // namespace PolicyTool
}  // namespace Zeltra

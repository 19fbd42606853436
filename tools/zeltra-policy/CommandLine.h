// The command line of zeltra-policy: parses the arguments with CLI11, runs
// the command and turns its outcome into the exit status.
//
//   int main(int argc, char** argv) {
//     return RunCommandLine(argc, argv, std::cin, std::cout, std::cerr);
//   }
//
// Exit status 0: done (--help and --version included). 1: the command
// failed; one line on `err` names the file and the fault. 2: the arguments
// are wrong; `err` gets what is wrong and the command's usage.
#ifndef ZELTRA_TOOLS_POLICY_COMMANDLINE_H
#define ZELTRA_TOOLS_POLICY_COMMANDLINE_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace Zeltra {
namespace PolicyTool {

int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                   std::ostream& err);

// A command as the program's table of commands defines it.
struct CommandSummary {
  std::string m_name;      // "disable"
  std::string m_synopsis;  // "disable FILE CODEC NAME... [--wait SECONDS]"
  bool m_editsFile;        // it changes FILE, under FILE's lock
};

// Every command of the program, in the order of its help.
std::vector<CommandSummary> CommandTable();

}  // namespace PolicyTool
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_POLICY_COMMANDLINE_H

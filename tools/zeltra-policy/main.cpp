// zeltra-policy: shows and changes the settings files of Zeltra policies and
// explains selections; see CommandLine.h for the command line.
#include <csignal>
#include <iostream>

#include <core/RemovalOnSignal.h>

#include "CommandLine.h"

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write fails with EFBIG, which the
  // save reports, instead of SIGXFSZ killing the program midway.
  std::signal(SIGXFSZ, SIG_IGN);
  // SIGINT, SIGTERM, SIGHUP and SIGPIPE remove a save's named temporary
  // before they end the program; one ignored from the start stays ignored.
  Zeltra::Core::InstallRemovalOnSignal();
  return Zeltra::PolicyTool::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr);
}

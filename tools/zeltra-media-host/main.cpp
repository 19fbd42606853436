// zeltra-media-host: decodes and encodes real video with FFmpeg's libraries,
// trying the implementations in the policy's trial order and falling back
// when one fails; see CommandLine.h for the command line.
#include <csignal>
#include <iostream>

#include <core/RemovalOnSignal.h>

#include "CommandLine.h"

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write fails with EFBIG, which the
  // output or the report names, instead of SIGXFSZ killing the program
  // with a half-written scratch file.
  std::signal(SIGXFSZ, SIG_IGN);
  // SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the scratch directory of a
  // multi-pass encoding and the named temporary of an output before they end
  // the program; one ignored from the start stays ignored.
  Zeltra::Core::InstallRemovalOnSignal();
  return Zeltra::MediaHost::RunCommandLine(argc, argv, std::cout, std::cerr);
}

// zeltra-media-host: decodes and encodes real video with FFmpeg's libraries,
// trying the implementations in the policy's trial order and falling back
// when one fails; see CommandLine.h for the command line.
#include <csignal>
#include <cstring>
#include <iostream>

#include <core/RemovalOnSignal.h>

#include "CommandLine.h"
#include "WorkerZygote.h"

int main(int argc, char** argv) {
  // Decoder and encoder workers are forks of a zygote forked here, while
  // the program is one thread with nothing done yet; not with --isolation
  // none, where no attempt is isolated.
  bool isolation = true;
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--isolation=none") == 0 ||
        (std::strcmp(argv[index], "--isolation") == 0 && index + 1 < argc &&
         std::strcmp(argv[index + 1], "none") == 0)) {
      isolation = false;
    }
  }
  if (isolation) {
    Zeltra::MediaHost::StartWorkerZygote();
  }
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

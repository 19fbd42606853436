// zeltra-media-host: decodes and encodes real video with FFmpeg's libraries,
// trying the implementations in the policy's trial order and falling back
// when one fails; see CommandLine.h for the command line.
#include <iostream>

#include "CommandLine.h"

int main(int argc, char** argv) {
  return Zeltra::MediaHost::RunCommandLine(argc, argv, std::cout, std::cerr);
}

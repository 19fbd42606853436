// zeltra-policy: shows and changes the settings files of Zeltra policies and
// explains selections; see CommandLine.h for the command line.
#include <iostream>

#include "CommandLine.h"

int main(int argc, char** argv) {
  return Zeltra::PolicyTool::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr);
}

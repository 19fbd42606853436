// The command line of zeltra-media-host: parses the arguments with CLI11,
// runs the command and turns its outcome into the exit status (ExitStatus.h).
//
//   int main(int argc, char** argv) {
//     return RunCommandLine(argc, argv, std::cout, std::cerr);
//   }
//
// Reports go to `out`, failures and warnings to `err`, one line each after
// the program's name.
//
// The commands are a table (kCommands in CommandLine.cpp): each one's name,
// its line of help and its Define function, which adds its options, bound to
// arguments of its own, and returns what runs it. A new option of a command
// is in its Define function and its request; a new command is a row and a
// Define function.
#ifndef ZELTRA_MEDIA_HOST_COMMANDLINE_H
#define ZELTRA_MEDIA_HOST_COMMANDLINE_H

#include <ostream>

#include "Candidates.h"

namespace Zeltra {
namespace MediaHost {

// Looks the candidates up with `lookup`: this machine's libavcodec unless a
// test program gives a table of its own.
int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   const CandidateLookup& lookup = CandidateLookup());

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_COMMANDLINE_H

// The two ways a command of the programs fails, and the exit statuses they
// turn into (ExitStatus.h).
//
//   throw Failure(path + ": no such settings file");   // exit status 1
//   throw UsageError("--multipass applies to encoder policies only");  // 2
//
// A Failure's message is one line that names the file and the fault; the
// program prints it after its own name. A UsageError's message says what is
// wrong with the arguments; the program prints it with the usage of the
// command.
#ifndef ZELTRA_TOOLS_COMMON_TOOLERRORS_H
#define ZELTRA_TOOLS_COMMON_TOOLERRORS_H

#include <stdexcept>

#include "ExitStatus.h"

namespace Zeltra {
namespace Tools {

// A command failed; the settings file is left as it was.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The arguments do not make a valid command.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_TOOLERRORS_H

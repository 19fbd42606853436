// The two ways a command of zeltra-policy fails.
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

namespace Zeltra {
namespace Tools {

// Exit status 0: the command did what it was asked.
constexpr int kExitSuccess = 0;
// Exit status 1: a file could not be read, parsed, locked or saved.
constexpr int kExitFailure = 1;
// Exit status 2: the arguments are wrong.
constexpr int kExitUsage = 2;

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

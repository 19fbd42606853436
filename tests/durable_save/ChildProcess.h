// Running a piece of a test in a child process, for what must not happen to
// the test program itself: a file-size limit, a seccomp filter, a SIGKILL.
//
//   const ChildReport report = RunInChild([] { return std::string("done"); });
//   EXPECT_EQ(report.text, "done");
//
// The child runs `body`, sends back the text it returns (or, when it throws,
// "StreamError: what()" or "exception: what()") and ends with _exit(), so
// that nothing of the test framework runs twice.
#ifndef ZELTRA_TESTS_DURABLE_SAVE_CHILDPROCESS_H
#define ZELTRA_TESTS_DURABLE_SAVE_CHILDPROCESS_H

#include <functional>
#include <string>

namespace Zeltra {
namespace Testing {

struct ChildReport {
  bool exitedNormally = false;  // false: killed by a signal or not started
  int signal = 0;               // the signal that ended the child, if one did
  std::string text;             // what the child sent back
};

ChildReport RunInChild(const std::function<std::string()>& body);

}  // namespace Testing
}  // namespace Zeltra

#endif  // ZELTRA_TESTS_DURABLE_SAVE_CHILDPROCESS_H

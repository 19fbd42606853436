#include "ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <exception>

#include <core/StreamError.h>

namespace Zeltra {
namespace Testing {

ChildReport RunInChild(const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) {
    return {};
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return {};
  }
  if (child == 0) {
    ::close(channel[0]);
    std::string text;
    try {
      text = body();
    } catch (const Core::StreamError& error) {
      text = std::string("StreamError: ") + error.what();
    } catch (const std::exception& error) {
      text = std::string("exception: ") + error.what();
    }
    std::size_t sent = 0;
    while (sent < text.size()) {
      const ssize_t written = ::write(channel[1], text.data() + sent, text.size() - sent);
      if (written <= 0) {
        break;
      }
      sent += static_cast<std::size_t>(written);
    }
    _exit(0);
  }
  ::close(channel[1]);
  ChildReport report;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) {
    report.text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  const bool waited = ::waitpid(child, &status, 0) == child;
  report.exitedNormally = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  report.signal = waited && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return report;
}

}  // namespace Testing
}  // namespace Zeltra

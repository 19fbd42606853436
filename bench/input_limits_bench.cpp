// Loads adversarial inputs at the programs' limits and prints the wall time
// and the peak memory of every program run that reads them, so that no order
// or shape of the entries that fits within a limit may cost more than about a
// second or memory beyond a small multiple of the input's size.
//
//   zeltra_input_limits_bench --policy-tool PATH [--media-host PATH] [--dir DIR]
//
// The settings files fill the settings-file limit with one shape each (many
// disabled names, many codec ids, long orders, one name repeated), with the
// entries in ascending and in descending order; the JSON documents are their
// exports, read back by import, and documents that fill the JSON limit with
// what costs the reader nothing in settings (empty lists, nesting); and
// explain with 2,500 to 40,000 candidates on its command line. Every
// run is a child process of its own, measured by wait4(2). This is a
// benchmark of an optimised build: it prints, it judges nothing.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "LimitInputs.h"

namespace {

using Zeltra::Bench::JsonOfDeepNesting;
using Zeltra::Bench::JsonOfEmptyDisabledLists;
using Zeltra::Bench::JsonOfOneDisabledNameRepeated;
using Zeltra::Bench::kSettingsShapes;
using Zeltra::Bench::SettingsAtTheLimit;
using Zeltra::Bench::SettingsBytes;
using Zeltra::Bench::SettingsShape;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Measurement {
  double seconds = 0;
  double peakMiB = 0;
  int status = -1;  // the exit status, or -1 when not exited
};

// Runs `body` in a child process, which exits with the status it returns.
Measurement RunInChild(const std::function<int()>& body) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(body());
  }
  Measurement result;
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
    return result;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs `argv` with its standard output to `outputPath` (or discarded) and
// standard error discarded.
Measurement Run(const std::vector<std::string>& argv, const std::string& outputPath = "") {
  std::vector<char*> pointers;
  for (const std::string& argument : argv) {
    pointers.push_back(const_cast<char*>(argument.c_str()));
  }
  pointers.push_back(nullptr);
  return RunInChild([&] {
    const int out = outputPath.empty()
                        ? ::open("/dev/null", O_WRONLY)
                        : ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(pointers[0], pointers.data());
    return 127;
  });
}

void Print(const std::string& input, std::size_t bytes, const std::string& command,
           const Measurement& measurement) {
  std::printf("%-56s %9zu  %-22s %7.3f s %8.1f MiB  exit %d\n", input.c_str(), bytes,
              command.c_str(), measurement.seconds, measurement.peakMiB, measurement.status);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Time and peak memory of the programs on inputs at their limits"};
  std::string policyTool;
  std::string mediaHost;
  std::string directory = ".";
  app.add_option("--policy-tool", policyTool, "the zeltra-policy program")->required();
  app.add_option("--media-host", mediaHost, "the zeltra-media-host program");
  app.add_option("--dir", directory, "where the inputs are written");
  CLI11_PARSE(app, argc, argv);

  const std::string settings = directory + "/limits.settings";
  const std::string edited = directory + "/edited.settings";
  const std::string json = directory + "/limits.json";
  const std::string imported = directory + "/imported.settings";
  const std::string clip = directory + "/limits.mkv";

  std::printf("%-56s %9s  %-22s %9s %12s\n", "input", "bytes", "command", "time", "peak memory");
  // What the programs take with no entries, to read the figures below by.
  const std::string empty = SettingsBytes(kSettingsShapes[0], 0, false);
  WriteFile(settings, empty);
  Print("no entries", empty.size(), "show", Run({policyTool, "show", settings}));
  if (!mediaHost.empty()) {
    Print("no entries", empty.size(), "media host --settings",
          Run({mediaHost, "encode", clip, "--codec", "h264", "--frames", "1", "--settings",
               settings}));
  }
  for (const SettingsShape& shape : kSettingsShapes) {
    for (const bool descending : {false, true}) {
      if (shape.oneNameRepeated && descending) {
        continue;  // the same in any order
      }
      const std::string bytes = SettingsAtTheLimit(shape, descending);
      WriteFile(settings, bytes);
      const std::string input =
          std::string(shape.name) + (descending ? ", descending" : ", ascending");
      Print(input, bytes.size(), "show", Run({policyTool, "show", settings}));
      Print(input, bytes.size(), "export", Run({policyTool, "export", settings}, json));
      WriteFile(edited, bytes);
      Print(input, bytes.size(), "disable",
            Run({policyTool, "disable", edited, "h264", "decoder.ffmpeg"}));
      Print(input, bytes.size(), "explain --settings",
            Run({policyTool, "explain", "decoder", "h264", "decoder.ffmpeg", "--settings",
                 settings}));
      if (!mediaHost.empty()) {
        Print(input, bytes.size(), "media host --settings",
              Run({mediaHost, "encode", clip, "--codec", "h264", "--frames", "1", "--settings",
                   settings}));
      }
      std::ifstream exported(json, std::ios::binary | std::ios::ate);
      const auto jsonBytes = static_cast<std::size_t>(exported.tellg());
      ::unlink(imported.c_str());
      Print(input + " (its export)", jsonBytes, "import",
            Run({policyTool, "import", imported, json}));
    }
  }
  const struct {
    const char* name;
    std::function<std::string()> make;
  } documents[] = {{"JSON of empty disabled lists", JsonOfEmptyDisabledLists},
                   {"JSON of one disabled name repeated", JsonOfOneDisabledNameRepeated},
                   {"JSON nested as deep as it fits", JsonOfDeepNesting}};
  for (const auto& document : documents) {
    const std::string text = document.make();
    WriteFile(json, text);
    ::unlink(imported.c_str());
    Print(document.name, text.size(), "import", Run({policyTool, "import", imported, json}));
  }
  // explain with ever more candidates on the command line, each size twice
  // the one before, so that the times show how the explanation grows:
  // distinct names, none of them in the order, and a few names over and
  // over, one of them disabled.
  for (const std::size_t candidates : {2500, 5000, 10000, 20000, 40000}) {
    for (const bool repeated : {false, true}) {
      std::vector<std::string> argv = {policyTool, "explain", "decoder", "h264"};
      std::size_t bytes = 0;
      for (std::size_t i = 0; i < candidates; ++i) {
        argv.push_back("decoder.vendor" + std::to_string(repeated ? i % 50 : i) + ".h264");
        bytes += argv.back().size() + 1;
      }
      if (repeated) {
        argv.insert(argv.end(), {"--disable", "decoder.vendor7.h264"});
      }
      Print(std::to_string(candidates) + (repeated ? " candidates, 50 names" : " candidates"),
            bytes, "explain", Run(argv));
    }
  }
  return 0;
}

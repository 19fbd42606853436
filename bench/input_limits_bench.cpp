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
// what costs the reader nothing in settings (empty lists, nesting). Every run
// is a child process of its own, measured by wait4(2). This is a benchmark of
// an optimised build: it prints, it judges nothing.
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
#include <boost/intrusive_ptr.hpp>

#include <core/MemoryStreams.h>
#include <core/Property.h>
#include <core/PropertySerializer.h>

namespace {

using Zeltra::Core::MemoryDataOutput;
using Zeltra::Core::Property;
using Zeltra::Core::PropertySerializer;

// The programs' limits (tools/zeltra-policy/InputLimits.h).
constexpr std::size_t kSettingsLimit = std::size_t{1} << 20;
constexpr std::size_t kJsonLimit = std::size_t{8} << 20;

// The `index`th of the names of `width` printable characters, in byte order.
std::string NameAt(std::size_t index, std::size_t width) {
  constexpr char kFirst = '!';
  constexpr std::size_t kLetters = '~' - '!' + 1;
  std::string name(width, kFirst);
  for (std::size_t position = width; position-- > 0; index /= kLetters) {
    name[position] = static_cast<char>(kFirst + index % kLetters);
  }
  return name;
}

// One way to fill a settings file: `count` entries in one group.
struct Shape {
  const char* name;
  const char* group;       // "Order" or "Disabled"
  bool manyCodecIds;       // one name under each of `count` codec ids
  bool oneNameRepeated;    // the same name `count` times in one order
};

const Shape kShapes[] = {
    {"disabled names of one codec id", "Disabled", false, false},
    {"codec ids with one disabled name", "Disabled", true, false},
    {"order names of one codec id", "Order", false, false},
    {"codec ids with an order of one", "Order", true, false},
    {"one name repeated in an order", "Order", false, true},
};

// The bytes of a settings file of `shape` with `count` entries.
std::string SettingsBytes(const Shape& shape, std::size_t count, bool descending) {
  constexpr std::size_t kWidth = 3;
  Property root;
  Property& order = root.SetChild("Order");
  Property& disabled = root.SetChild("Disabled");
  Property& group = std::string(shape.group) == "Order" ? order : disabled;
  Property* single = nullptr;
  if (!shape.manyCodecIds) {
    single = &group.SetChild("h264");
    single->SetArrayType();
  }
  for (std::size_t step = 0; step < count; ++step) {
    const std::size_t index = descending ? count - 1 - step : step;
    if (shape.manyCodecIds) {
      Property& codec = group.SetChild(NameAt(index, kWidth));
      codec.SetArrayType();
      codec.Add(Property("x"));
    } else {
      single->Add(Property(shape.oneNameRepeated ? std::string() : NameAt(index, kWidth)));
    }
  }
  const boost::intrusive_ptr<MemoryDataOutput> output(new MemoryDataOutput);
  PropertySerializer::Serialize(root, output, false);
  return output->Data();
}

// The largest file of `shape` within the settings-file limit.
std::string SettingsAtTheLimit(const Shape& shape, bool descending) {
  std::size_t count = kSettingsLimit / 4;
  for (;;) {
    std::string bytes = SettingsBytes(shape, count, descending);
    if (bytes.size() <= kSettingsLimit) {
      return bytes;
    }
    count = static_cast<std::size_t>(static_cast<double>(count) * kSettingsLimit /
                                     static_cast<double>(bytes.size()) * 0.999);
  }
}

// JSON documents at the JSON limit of what a settings file does not hold:
// empty lists, a name given again and again, nesting.
std::string JsonOfEmptyDisabledLists() {
  std::string text = R"({"disabled": {)";
  for (std::size_t index = 0; text.size() < kJsonLimit - 64; ++index) {
    text += (index == 0 ? "\"k" : ",\"k") + std::to_string(index) + "\":[]";
  }
  return text + "}}";
}

std::string JsonOfOneDisabledNameRepeated() {
  std::string text = R"({"disabled": {"h264": ["x")";
  while (text.size() < kJsonLimit - 64) {
    text += R"(,"x")";
  }
  return text + "]}}";
}

std::string JsonOfDeepNesting() {
  const std::size_t depth = (kJsonLimit - 64) / 2;
  return R"({"order": {"h264": )" + std::string(depth, '[') + std::string(depth, ']') + "}}";
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Measurement {
  double seconds = 0;
  double peakMiB = 0;
  int status = -1;  // the exit status, or -1 when not exited
};

// Runs `argv` with its standard output to `outputPath` (or discarded) and
// standard error discarded.
Measurement Run(const std::vector<std::string>& argv, const std::string& outputPath = "") {
  std::vector<char*> pointers;
  for (const std::string& argument : argv) {
    pointers.push_back(const_cast<char*>(argument.c_str()));
  }
  pointers.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = outputPath.empty() ? ::open("/dev/null", O_WRONLY)
                                       : ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                                0644);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  Measurement result;
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
    return result;
  }
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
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
  const std::string empty = SettingsBytes(kShapes[0], 0, false);
  WriteFile(settings, empty);
  Print("no entries", empty.size(), "show", Run({policyTool, "show", settings}));
  if (!mediaHost.empty()) {
    Print("no entries", empty.size(), "media host --settings",
          Run({mediaHost, "encode", clip, "--codec", "h264", "--frames", "1", "--settings",
               settings}));
  }
  for (const Shape& shape : kShapes) {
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
      Print(input + " (its export)", jsonBytes, "import", Run({policyTool, "import", imported, json}));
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
  return 0;
}

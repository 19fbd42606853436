// Fuzz target: arbitrary bytes as the JSON document that `zeltra-policy
// import` reads.
//
// The reader either gives settings or refuses the document with Failure, in
// one line that names the document and says where it is wrong: the line and
// column of malformed JSON, or the JSON pointer of a value of the wrong shape.
// Settings that it gives hold no empty disabled list, come back unchanged
// from export and import, and make a policy whose saved tree has the shape of
// a settings file and reads back to the same bytes. Anything else is a
// finding: another exception, a crash, a leak, a sanitizer report, a slow or
// greedy input (the run's -timeout and -rss_limit_mb), or one of the checks
// below.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include <core/MemoryStreams.h>
#include <core/Property.h>
#include <core/PropertySerializer.h>

#include "InputLimits.h"
#include "Settings.h"
#include "SettingsJson.h"
#include "SettingsTreeShape.h"
#include "ToolErrors.h"

namespace {

using Zeltra::Core::MemoryDataInput;
using Zeltra::Core::MemoryDataOutput;
using Zeltra::Core::Property;
using Zeltra::Core::PropertySerializer;
using Zeltra::PolicyTool::SettingsFromJson;
using Zeltra::PolicyTool::SettingsToJson;
using Zeltra::Tools::Failure;
using Zeltra::Tools::FindSettingsTreeProblem;
using Zeltra::Tools::MakePolicy;
using Zeltra::Tools::Settings;

const std::string kSource = "in.json";

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "settings JSON fuzzer: %s\n", what.c_str());
  std::abort();
}

// A refusal names the document, then a position or a pointer, on one line.
void CheckRefusal(const std::string& message) {
  const bool named = message.rfind(kSource + ":", 0) == 0;
  const std::string rest = named ? message.substr(kSource.size()) : std::string();
  const bool placed =
      rest.rfind(": at '", 0) == 0 || rest.find(": malformed JSON: ") != std::string::npos;
  const bool oneLine = std::none_of(message.begin(), message.end(), [](char byte) {
    return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f;
  });
  if (!named || !placed || !oneLine) {
    Finding("a refusal that does not say where: " + message);
  }
}

std::string PolicyBytes(const Settings& settings) {
  const boost::intrusive_ptr<MemoryDataOutput> output(new MemoryDataOutput);
  MakePolicy(settings)->Serialize(output);
  return output->Data();
}

void CheckSettings(const Settings& settings) {
  if (std::any_of(settings.m_disabled.begin(), settings.m_disabled.end(),
                  [](const auto& entry) { return entry.second.empty(); })) {
    Finding("an empty disabled list was kept");
  }
  // The reader parsed the text as UTF-8, so export can always write it.
  if (SettingsFromJson(SettingsToJson(settings, "settings"), kSource) != settings) {
    Finding("settings exported and imported again differ");
  }
  const std::string bytes = PolicyBytes(settings);
  Property root;
  PropertySerializer::Deserialize(root, new MemoryDataInput(bytes), false);
  const std::string problem = FindSettingsTreeProblem(root);
  if (!problem.empty()) {
    Finding("the saved settings do not have the shape of a settings file: " + problem);
  }
  const auto policy = MakePolicy(Settings());
  policy->Deserialize(new MemoryDataInput(bytes));
  const boost::intrusive_ptr<MemoryDataOutput> again(new MemoryDataOutput);
  policy->Serialize(again);
  if (again->Data() != bytes) {
    Finding("the saved settings read back differ");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // import reads no more than this; a longer document is refused unread.
  if (size > Zeltra::Tools::kJsonDocument.m_limit) {
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  Settings settings;
  try {
    settings = SettingsFromJson(text, kSource);
  } catch (const Failure& refusal) {
    CheckRefusal(refusal.what());
    return 0;
  }
  CheckSettings(settings);
  return 0;
}

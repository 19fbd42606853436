#include "Commands.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include <conf/KnownFormatNames.h>

#include "ExplainPrinter.h"
#include "FileBytes.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "SettingsJson.h"
#include "SettingsPrinter.h"
#include "ToolErrors.h"
#include "UnknownNameWarnings.h"

namespace Zeltra {
namespace PolicyTool {

using namespace Tools;
namespace {

void WarnAboutSettings(const Settings& settings, std::ostream& err) {
  UnknownNameWarnings warnings(err);
  for (const auto& [codecId, order] : settings.m_orders) {
    warnings.CheckCodecId(codecId);
    warnings.CheckNames(order);
  }
  for (const auto& [codecId, names] : settings.m_disabled) {
    warnings.CheckCodecId(codecId);
    warnings.CheckNames(names);
  }
  warnings.Finish();
}

void WarnAboutRequest(const std::string& codecId, const Names& names, std::ostream& err) {
  UnknownNameWarnings warnings(err);
  warnings.CheckCodecId(codecId);
  warnings.CheckNames(names);
  warnings.Finish();
}

std::string ReadJsonSource(const std::string& jsonSource, std::istream& in,
                           std::chrono::milliseconds writerWait) {
  if (jsonSource == "-") {
    return ReadStreamBytes(in, "standard input", kJsonDocument);
  }
  std::optional<std::string> text = ReadFileBytes(jsonSource, kJsonDocument, writerWait);
  if (!text) {
    throw Failure(jsonSource + ": no such file");
  }
  return *std::move(text);
}

}  // namespace

void Show(const std::string& file, bool json, std::ostream& out) {
  const Settings settings = ReadExistingSettingsFile(file);
  if (json) {
    out << SettingsToJson(settings, file);
  } else {
    PrintSettings(out, settings);
  }
}

void Disable(const std::string& file, const std::string& codecId, const Names& names,
             std::chrono::milliseconds wait, std::ostream& err) {
  RequireJsonText(file, codecId, names);
  WarnAboutRequest(codecId, names, err);
  EditSettingsFile(file, wait, [&](Settings& settings) {
    settings.m_disabled[codecId].insert(names.begin(), names.end());
  });
}

void Enable(const std::string& file, const std::string& codecId, const Names& names,
            std::chrono::milliseconds wait, std::ostream& err) {
  WarnAboutRequest(codecId, names, err);
  EditSettingsFile(file, wait, [&](Settings& settings) {
    const auto entry = settings.m_disabled.find(codecId);
    if (entry != settings.m_disabled.end()) {
      for (const std::string& name : names) {
        entry->second.erase(name);
      }
    }
  });
}

void SetOrder(const std::string& file, const std::string& codecId, const Names& names,
              std::chrono::milliseconds wait, std::ostream& err) {
  RequireJsonText(file, codecId, names);
  WarnAboutRequest(codecId, names, err);
  EditSettingsFile(file, wait, [&](Settings& settings) { settings.m_orders[codecId] = names; });
}

void ResetOrder(const std::string& file, const std::string& codecId, std::chrono::milliseconds wait,
                std::ostream& err) {
  WarnAboutRequest(codecId, {}, err);
  EditSettingsFile(file, wait, [&](Settings& settings) { settings.m_orders.erase(codecId); });
}

void Export(const std::string& file, std::ostream& out) { Show(file, true, out); }

void Import(const std::string& file, const std::string& jsonSource, std::istream& in,
            std::chrono::milliseconds wait, std::ostream& err) {
  const std::string sourceName = jsonSource == "-" ? "standard input" : jsonSource;
  const Settings imported = SettingsFromJson(ReadJsonSource(jsonSource, in, wait), sourceName);
  WarnAboutSettings(imported, err);
  EditSettingsFile(file, wait, [&](Settings& settings) { settings = imported; });
}

void RunExplain(const ExplainRequest& request, bool json, std::ostream& out, std::ostream& err) {
  const Explanation explanation = Explain(request);
  UnknownNameWarnings warnings(err);
  warnings.CheckCodecId(request.m_codecId);
  warnings.CheckNames(request.m_candidates);
  warnings.CheckNames(request.m_disabled);
  if (request.m_exclusive) {
    warnings.CheckName(*request.m_exclusive);
  }
  warnings.Finish();
  if (json) {
    PrintExplanationJson(out, request, explanation);
  } else {
    PrintExplanation(out, request, explanation);
  }
}

void ListNames(bool json, std::ostream& out) {
  const std::vector<std::string>& codecIds = Conf::KnownCodecIds();
  const std::vector<std::string>& decoders = Conf::KnownDecoderNames();
  const std::vector<std::string>& encoders = Conf::KnownEncoderNames();
  if (json) {
    const nlohmann::ordered_json document = {
        {"codec_ids", codecIds}, {"decoders", decoders}, {"encoders", encoders}};
    out << document.dump(2) << "\n";
    return;
  }
  for (const auto& [title, names] :
       {std::make_pair("codec ids", &codecIds), std::make_pair("decoders", &decoders),
        std::make_pair("encoders", &encoders)}) {
    out << title << ":\n";
    for (const std::string& name : *names) {
      out << "  " << name << "\n";
    }
  }
}

}  // namespace PolicyTool
}  // namespace Zeltra

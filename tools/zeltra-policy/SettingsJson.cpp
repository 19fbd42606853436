#include "SettingsJson.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "InputLimits.h"
#include "ToolErrors.h"

namespace Zeltra {
namespace PolicyTool {

using namespace Tools;
namespace {

using Json = nlohmann::ordered_json;
using Pointer = Json::json_pointer;

const std::string kOrderKey = "order";
const std::string kDisabledKey = "disabled";

// `text` for a message of one line that does not steer the terminal: a
// codec id or name in a pointer, or the token that the parser last read, may
// hold control characters, which are written as \u00XX.
std::string WithoutControlCharacters(const std::string& text) {
  std::string shown;
  for (const char byte : text) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7f) {
      constexpr std::string_view kHex = "0123456789abcdef";
      shown += "\\u00";
      shown += kHex[code >> 4];
      shown += kHex[code & 0xf];
    } else {
      shown += byte;
    }
  }
  return shown;
}

// Where in `text` the parser stopped, as LINE:COLUMN, both from 1.
// `position` counts the characters it read, the offending one included (the
// end of the input counts as one character).
std::string LineAndColumn(const std::string& text, std::size_t position) {
  const std::size_t offending = std::clamp<std::size_t>(position, 1, text.size() + 1);
  const std::string_view before(text.data(), offending - 1);
  const auto line = 1 + std::count(before.begin(), before.end(), '\n');
  const std::size_t lastNewline = before.rfind('\n');
  const std::size_t lineStart = lastNewline == std::string_view::npos ? 0 : lastNewline + 1;
  return std::to_string(line) + ":" + std::to_string(offending - lineStart);
}

// The parser's description of a syntax error, without the position it
// prefixes, which LineAndColumn gives in the caller's form.
std::string SyntaxProblem(const std::string& message) {
  const std::size_t column = message.find("column ");
  const std::size_t colon = message.find(": ", column == std::string::npos ? 0 : column);
  return WithoutControlCharacters(colon == std::string::npos ? message : message.substr(colon + 2));
}

// Reads a settings document event by event, so that every problem is found
// where it occurs, with the path to it, and keys given twice are noticed.
class SettingsReader final : public nlohmann::json_sax<Json> {
 public:
  explicit SettingsReader(const std::string& text) : m_text(text) {}

  const Settings& Result() const { return m_settings; }
  // What is wrong, to follow the source's name: ":LINE:COLUMN: malformed
  // JSON: ..." or ": at 'POINTER': ...".
  const std::string& Problem() const { return m_problem; }

  bool null() override { return WrongValue("null"); }
  bool boolean(bool /*value*/) override { return WrongValue("a boolean"); }
  bool number_integer(number_integer_t /*value*/) override { return WrongValue("a number"); }
  bool number_unsigned(number_unsigned_t /*value*/) override { return WrongValue("a number"); }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override {
    return WrongValue("a number");
  }
  bool binary(binary_t& /*value*/) override { return WrongValue("binary data"); }

  bool string(string_t& value) override {
    if (m_level != Level::kNames) {
      return WrongValue("a string");
    }
    const std::size_t bytes = NodeBytes(value);
    bool added = true;
    if (m_inOrder) {
      m_names->push_back(std::move(value));
    } else {
      added = m_disabledNames->insert(std::move(value)).second;
    }
    if (added && !AddSettingsBytes(bytes)) {
      return false;
    }
    ++m_index;
    return true;
  }

  bool start_object(std::size_t /*elements*/) override {
    switch (m_level) {
      case Level::kDocument:
        m_level = Level::kTop;
        return true;
      case Level::kGroupValue:
        m_level = Level::kGroup;
        return true;
      default:
        return WrongValue("an object");
    }
  }

  bool key(string_t& name) override {
    if (m_level == Level::kTop) {
      m_groupPointer = Pointer() / name;
      if (name != kOrderKey && name != kDisabledKey) {
        return Fail(m_groupPointer, R"(unknown key; the keys are "order" and "disabled")");
      }
      if (!m_groupsSeen.insert(name).second) {
        return Fail(m_groupPointer, "the key is given twice");
      }
      m_inOrder = name == kOrderKey;
      m_level = Level::kGroupValue;
      return true;
    }
    const bool seen =
        m_inOrder ? m_settings.m_orders.count(name) != 0 : m_settings.m_disabled.count(name) != 0;
    if (seen) {
      return Fail(m_groupPointer / name, "the codec id is given twice");
    }
    m_codecId = std::move(name);
    m_level = Level::kNamesValue;
    return true;
  }

  bool end_object() override {
    m_level = m_level == Level::kGroup ? Level::kTop : Level::kDone;
    return true;
  }

  bool start_array(std::size_t /*elements*/) override {
    if (m_level != Level::kNamesValue) {
      return WrongValue("an array");
    }
    // The entry exists also when the list stays empty. An empty disabled
    // list is no entry of the settings file, yet its codec id counts too, so
    // that a document of empty lists cannot hold more entries in memory
    // than a settings file could.
    if (!AddSettingsBytes(NodeBytes(m_codecId))) {
      return false;
    }
    if (m_inOrder) {
      m_names = &m_settings.m_orders[m_codecId];
    } else {
      m_disabledNames = &m_settings.m_disabled[m_codecId];
    }
    m_level = Level::kNames;
    m_index = 0;
    return true;
  }

  bool end_array() override {
    m_level = Level::kGroup;
    return true;
  }

  bool parse_error(std::size_t position, const std::string& /*lastToken*/,
                   const nlohmann::detail::exception& error) override {
    m_problem =
        ":" + LineAndColumn(m_text, position) + ": malformed JSON: " + SyntaxProblem(error.what());
    return false;
  }

 private:
  // Where the reader stands: what the next event may be.
  enum class Level {
    kDocument,    // before the document: an object
    kTop,         // in the document's object: "order" or "disabled"
    kGroupValue,  // after a group's key: an object
    kGroup,       // in a group: a codec id
    kNamesValue,  // after a codec id: an array
    kNames,       // in an array: names
    kDone,
  };

  // The place of the value that the next event brings.
  Pointer ValuePointer() const {
    switch (m_level) {
      case Level::kDocument:
        return Pointer();
      case Level::kGroupValue:
        return m_groupPointer;
      case Level::kNamesValue:
        return m_groupPointer / m_codecId;
      case Level::kNames:
        return m_groupPointer / m_codecId / m_index;
      default:
        return Pointer();
    }
  }

  // What the value at the current place must be.
  const char* Expected() const {
    switch (m_level) {
      case Level::kDocument:
        return R"(an object with the keys "order" and "disabled")";
      case Level::kGroupValue:
        return "an object from codec ids to lists of names";
      case Level::kNamesValue:
        return "a list of implementation names";
      case Level::kNames:
        return "an implementation name (a string)";
      default:
        return "nothing";
    }
  }

  // The fewest bytes that a node for `text` takes in a settings file: its
  // flags, two string lengths, the text and a child count.
  static std::size_t NodeBytes(const std::string& text) { return 4 + text.size(); }

  // Counts `bytes` more of the settings file that the document describes,
  // and fails once that is past the limit of a settings file: such settings
  // could not be saved, and the document stops costing memory there.
  bool AddSettingsBytes(std::size_t bytes) {
    m_settingsBytes += bytes;
    if (m_settingsBytes <= kSettingsFile.m_limit) {
      return true;
    }
    return Fail(ValuePointer(), "the settings take more than " + LimitText(kSettingsFile.m_limit) +
                                    ", the most that " + kSettingsFile.m_name + " may hold");
  }

  bool WrongValue(const char* found) {
    return Fail(ValuePointer(), std::string("expected ") + Expected() + ", found " + found);
  }

  bool Fail(const Pointer& where, const std::string& problem) {
    const std::string pointer = WithoutControlCharacters(where.to_string());
    m_problem = ": at '" + pointer + "'" + (pointer.empty() ? " (the whole document)" : "") + ": " +
                problem;
    return false;
  }

  const std::string& m_text;
  Settings m_settings;
  std::string m_problem;
  Level m_level = Level::kDocument;
  bool m_inOrder = false;
  Pointer m_groupPointer;
  std::string m_codecId;
  std::size_t m_index = 0;
  std::set<std::string> m_groupsSeen;
  // The list or set of the codec id being read.
  std::vector<std::string>* m_names = nullptr;
  std::set<std::string>* m_disabledNames = nullptr;
  std::size_t m_settingsBytes = 0;
};

// `holds` is "holds" for export, "would hold" for an edit.
[[noreturn]] void ThrowNotUtf8(const std::string& sourceName, const char* holds) {
  throw Failure(sourceName + ": " + holds +
                " a codec id or name that is not valid UTF-8, which JSON cannot carry");
}

}  // namespace

void RequireJsonText(const std::string& file, const std::string& codecId,
                     const std::vector<std::string>& names) {
  try {
    static_cast<void>(Json(codecId).dump());
    static_cast<void>(Json(names).dump());
  } catch (const Json::type_error&) {
    ThrowNotUtf8(file, "would hold");
  }
}

std::string SettingsToJson(const Settings& settings, const std::string& sourceName) {
  Json document = {{kOrderKey, Json::object()}, {kDisabledKey, Json::object()}};
  // The codec ids come sorted and once each, so they are appended to the
  // objects' member lists directly: inserting by key would look for the key
  // among all members first.
  auto& orders = document[kOrderKey].get_ref<Json::object_t&>();
  orders.reserve(settings.m_orders.size());
  for (const auto& [codecId, order] : settings.m_orders) {
    orders.emplace_back(codecId, order);
  }
  auto& disabled = document[kDisabledKey].get_ref<Json::object_t&>();
  disabled.reserve(settings.m_disabled.size());
  for (const auto& [codecId, names] : settings.m_disabled) {
    disabled.emplace_back(codecId, names);
  }
  try {
    return document.dump(2) + "\n";
  } catch (const Json::type_error&) {
    ThrowNotUtf8(sourceName, "holds");
  }
}

Settings SettingsFromJson(const std::string& text, const std::string& sourceName) {
  SettingsReader reader(text);
  if (!Json::sax_parse(text, &reader)) {
    throw Failure(sourceName + reader.Problem());
  }
  Settings settings = reader.Result();
  EraseEmptyDisabledSets(settings);
  return settings;
}

}  // namespace PolicyTool
}  // namespace Zeltra

#include "SettingsFile.h"

#include <set>
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include <core/AtomicFileOutput.h>
#include <core/MemoryStreams.h>
#include <core/Property.h>
#include <core/PropertySerializer.h>
#include <core/StreamError.h>

#include "FileBytes.h"
#include "SettingsTreeShape.h"
#include "ToolErrors.h"

namespace Zeltra {
namespace PolicyTool {
namespace {

// A policy that notes which codec ids Deserialize gives settings to, since a
// policy cannot list its codec ids itself. Deserialize applies what it reads
// through these two setters, by virtual dispatch.
class RecordingPolicy final : public Proc::PolicyDefault {
 public:
  void SetImplementationListOrder(const std::string& codecId,
                                  const std::vector<std::string>& order) override {
    m_orderedIds.insert(codecId);
    PolicyDefault::SetImplementationListOrder(codecId, order);
  }

  void SetImplementationDisabled(const std::string& codecId, const std::string& name,
                                 bool disabled) override {
    if (disabled) {
      m_disabledIds.insert(codecId);
    }
    PolicyDefault::SetImplementationDisabled(codecId, name, disabled);
  }

  // The settings the policy holds: the custom orders and disabled sets of
  // the codec ids noted.
  Settings RecordedSettings() const {
    Settings settings;
    for (const std::string& codecId : m_orderedIds) {
      settings.m_orders.emplace(codecId, GetCustomImplementationListOrder(codecId));
    }
    for (const std::string& codecId : m_disabledIds) {
      const Proc::ImplementationSet names = GetDisabledImplementations(codecId);
      settings.m_disabled.emplace(codecId, std::set<std::string>(names.begin(), names.end()));
    }
    return settings;
  }

 private:
  ~RecordingPolicy() override = default;

  std::set<std::string> m_orderedIds;
  std::set<std::string> m_disabledIds;
};

// What the serializer found wrong, without the prefix and the offset that
// its message carries, which the caller words itself.
std::string SerializerProblem(const Core::SerializationError& error) {
  std::string problem = error.what();
  const std::string prefix = "property stream: ";
  const std::string suffix = " (at byte offset " + std::to_string(error.Offset()) + ")";
  if (problem.compare(0, prefix.size(), prefix) == 0) {
    problem.erase(0, prefix.size());
  }
  if (problem.size() >= suffix.size() &&
      problem.compare(problem.size() - suffix.size(), suffix.size(), suffix) == 0) {
    problem.erase(problem.size() - suffix.size());
  }
  return problem;
}

// Throws Failure unless `bytes` hold a settings tree and nothing else.
void CheckSettingsStream(const std::string& path, const std::string& bytes) {
  const std::string refusal = path + ": not a settings file: ";
  if (bytes.empty()) {
    throw Failure(refusal + "the file is empty");
  }
  Core::Property root;
  const boost::intrusive_ptr<Core::MemoryDataInput> input(new Core::MemoryDataInput(bytes));
  try {
    Core::PropertySerializer::Deserialize(root, input, false);
  } catch (const Core::SerializationError& error) {
    throw Failure(refusal + SerializerProblem(error) + ", at byte " +
                  std::to_string(error.Offset()));
  }
  if (input->Remaining() != 0) {
    throw Failure(refusal + std::to_string(input->Remaining()) +
                  " bytes follow the tree, at byte " +
                  std::to_string(bytes.size() - input->Remaining()));
  }
  const std::string problem = FindSettingsTreeProblem(root);
  if (!problem.empty()) {
    throw Failure(refusal + problem);
  }
}

// The bytes of the settings file at `path`, checked.
std::string ReadSettingsBytes(const std::string& path) {
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) {
    throw Failure(path + ": no such settings file");
  }
  CheckSettingsStream(path, *bytes);
  return *std::move(bytes);
}

// The settings that Deserialize reads from `bytes` into a fresh policy.
Settings DeserializedSettings(std::string bytes) {
  const boost::intrusive_ptr<RecordingPolicy> policy(new RecordingPolicy);
  policy->Deserialize(new Core::MemoryDataInput(std::move(bytes)));
  return policy->RecordedSettings();
}

}  // namespace

std::optional<Settings> ReadSettingsFile(const std::string& path) {
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) {
    return std::nullopt;
  }
  CheckSettingsStream(path, *bytes);
  return DeserializedSettings(*std::move(bytes));
}

Settings ReadExistingSettingsFile(const std::string& path) {
  return DeserializedSettings(ReadSettingsBytes(path));
}

void ApplySettingsFile(Proc::PolicyDefault& policy, const std::string& path) {
  policy.Deserialize(new Core::MemoryDataInput(ReadSettingsBytes(path)));
}

void WriteSettingsFile(const std::string& path, const Settings& settings) {
  try {
    const boost::intrusive_ptr<Core::AtomicFileOutput> output(new Core::AtomicFileOutput(path));
    MakePolicy(settings)->Serialize(output);
    output->Commit();
  } catch (const Core::StreamError& error) {
    throw Failure(path + ": not saved: " + error.what());
  } catch (const Core::SerializationError& error) {
    throw Failure(path + ": not saved: " + error.what());
  }
}

}  // namespace PolicyTool
}  // namespace Zeltra

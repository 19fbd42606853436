#include "SettingsFile.h"

#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <core/AtomicFileOutput.h>
#include <core/MemoryStreams.h>
#include <core/Property.h>
#include <core/PropertySerializer.h>
#include <core/StreamError.h>

#include "FileBytes.h"
#include "SettingsLock.h"
#include "SettingsTreeShape.h"
#include "ToolErrors.h"

namespace Zeltra {
namespace Tools {
namespace {

// A policy that keeps what Deserialize gives it as Settings instead of in
// its own tables, so that the tool reads a file exactly as a policy does.
// Deserialize applies what it reads through these two setters, by virtual
// dispatch, in ascending order; the sorted maps of Settings would take each
// entry in logarithmic time in any order.
class RecordingPolicy final : public Proc::PolicyDefault {
 public:
  void SetImplementationListOrder(const std::string& codecId,
                                  const std::vector<std::string>& order) override {
    m_settings.m_orders[codecId] = order;
  }

  void SetImplementationDisabled(const std::string& codecId, const std::string& name,
                                 bool disabled) override {
    if (disabled) {
      m_settings.m_disabled[codecId].insert(name);
      return;
    }
    const auto entry = m_settings.m_disabled.find(codecId);
    if (entry != m_settings.m_disabled.end()) {
      entry->second.erase(name);
    }
  }

  Settings TakeSettings() { return std::move(m_settings); }

 private:
  ~RecordingPolicy() override = default;

  Settings m_settings;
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
  std::optional<std::string> bytes = ReadFileBytes(path, kSettingsFile);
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
  return policy->TakeSettings();
}

}  // namespace

std::optional<Settings> ReadSettingsFile(const std::string& path) {
  std::optional<std::string> bytes = ReadFileBytes(path, kSettingsFile);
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
  ApplySettings(policy, DeserializedSettings(ReadSettingsBytes(path)));
}

namespace {

// Replaces the file at `path` with one holding `settings`, atomically and
// durably. When this throws, the file at `path` is exactly as it was. Only
// EditSettingsFile calls it, under the file's lock.
void WriteSettingsFile(const std::string& path, const Settings& settings) {
  try {
    // Written to memory first, so that a file the readers would refuse is
    // never saved.
    const boost::intrusive_ptr<Core::MemoryDataOutput> bytes(new Core::MemoryDataOutput);
    MakePolicy(settings)->Serialize(bytes);
    if (bytes->Data().size() > kSettingsFile.m_limit) {
      throw Failure(path + ": not saved: the settings would take " +
                    std::to_string(bytes->Data().size()) + " bytes, more than the " +
                    LimitText(kSettingsFile.m_limit) + " that " + kSettingsFile.m_name +
                    " may hold");
    }
    const boost::intrusive_ptr<Core::AtomicFileOutput> output(new Core::AtomicFileOutput(path));
    output->Write(bytes->Data().data(), bytes->Data().size());
    output->Commit();
  } catch (const Core::StreamError& error) {
    throw Failure(path + ": not saved: " + error.what());
  } catch (const Core::SerializationError& error) {
    throw Failure(path + ": not saved: " + error.what());
  }
}

}  // namespace

void EditSettingsFile(const std::string& path, std::chrono::milliseconds wait,
                      const std::function<void(Settings&)>& edit) {
  const SettingsLock lock(path, wait);
  // The file that the path's links lead to, the one the lock is for.
  const std::string& target = lock.SettingsPath();
  Settings settings = ReadSettingsFile(target).value_or(Settings());
  edit(settings);
  EraseEmptyDisabledSets(settings);
  WriteSettingsFile(target, settings);
}

}  // namespace Tools
}  // namespace Zeltra

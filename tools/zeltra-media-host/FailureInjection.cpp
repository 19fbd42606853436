#include "FailureInjection.h"

#include <algorithm>
#include <cctype>

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr const char* kForm = "is not NAME@open[:HOW] or NAME@frame=N[:HOW]";
constexpr const char* kHows = "fail, crash, abort, exit, hang, spin, slow=MS, garble or threaded";
constexpr std::size_t kLongestFrameDigits = 15;
constexpr const char* kEncoderPrefix = "encoder.";

bool IsDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

}  // namespace

std::string FailureInjections::Add(const std::string& text) {
  // Checked first, so that no part of a huge argument is copied or shown.
  if (text.size() > kLongestText) {
    return "an injection of " + std::to_string(text.size()) + " bytes is longer than the " +
           std::to_string(kLongestText) + " bytes allowed";
  }
  const std::size_t at = text.find('@');
  if (at == 0 || at == std::string::npos) {
    return "'" + text + "' " + kForm;
  }
  const std::string name = text.substr(0, at);
  const std::size_t colon = text.find(':', at + 1);
  const std::string where =
      text.substr(at + 1, colon == std::string::npos ? std::string::npos : colon - at - 1);
  Injection injection;
  if (colon != std::string::npos) {
    const std::string how = text.substr(colon + 1);
    static const std::map<std::string, WorkerFault> kFaults = {
        {"fail", WorkerFault::kNone},   {"crash", WorkerFault::kCrash},
        {"abort", WorkerFault::kAbort}, {"exit", WorkerFault::kExit},
        {"hang", WorkerFault::kHang},   {"spin", WorkerFault::kSpin}};
    const auto known = kFaults.find(how);
    const std::string slow = "slow=";
    if (known != kFaults.end()) {
      injection.m_fault = known->second;
    } else if (how == "garble") {
      injection.m_garble = true;
    } else if (how == "threaded") {
      injection.m_threaded = true;
    } else if (how.compare(0, slow.size(), slow) == 0 && IsDigits(how.substr(slow.size())) &&
               how.size() - slow.size() <= 6 && std::stoi(how.substr(slow.size())) >= 1 &&
               std::stoi(how.substr(slow.size())) <= kSlowestMs) {
      injection.m_fault = WorkerFault::kSlow;
      injection.m_ms = std::stoi(how.substr(slow.size()));
    } else {
      return "'" + text + "': the HOW after ':' must be " + kHows + ", MS from 1 to " +
             std::to_string(kSlowestMs);
    }
  }
  // An encoder's frames are the host's own and it has no decoder beside
  // its trial: these would do nothing to it.
  if ((injection.m_garble || injection.m_threaded) && name.rfind(kEncoderPrefix, 0) == 0) {
    return "'" + text + "': " + text.substr(colon + 1) + " is for decoders, and " + name +
           " is an encoder";
  }
  std::int64_t frame = kNoFrame;
  injection.m_atOpen = where == "open" && !injection.m_garble;
  if (!injection.m_atOpen) {
    const std::string prefix = "frame=";
    const std::string digits = where.substr(std::min(prefix.size(), where.size()));
    if (where.compare(0, prefix.size(), prefix) != 0 || !IsDigits(digits) ||
        digits.size() > kLongestFrameDigits) {
      return "'" + text + "' " + kForm;
    }
    frame = std::stoll(digits);
  }
  injection.m_frame = frame;
  if (!m_failures.emplace(name, injection).second) {
    return "a failure of " + name + " is injected twice";
  }
  return {};
}

std::vector<std::string> FailureInjections::Names() const {
  std::vector<std::string> names;
  names.reserve(m_failures.size());
  for (const auto& failure : m_failures) {
    names.push_back(failure.first);
  }
  return names;
}

bool FailureInjections::FailsAtOpen(const std::string& name) const {
  const Injection* injection = Find(name);
  return injection != nullptr && injection->m_atOpen && injection->m_fault == WorkerFault::kNone &&
         !injection->m_threaded;
}

bool FailureInjections::ThreadedFailsAtOpen(const std::string& name) const {
  const Injection* injection = Find(name);
  return injection != nullptr && injection->m_threaded && injection->m_atOpen;
}

std::int64_t FailureInjections::ThreadedFailingFrame(const std::string& name) const {
  const Injection* injection = Find(name);
  return injection == nullptr || !injection->m_threaded || injection->m_atOpen ? kNoFrame
                                                                               : injection->m_frame;
}

std::int64_t FailureInjections::FailingFrame(const std::string& name) const {
  const Injection* injection = Find(name);
  return injection == nullptr || injection->m_atOpen || injection->m_garble ||
                 injection->m_threaded || injection->m_fault != WorkerFault::kNone
             ? kNoFrame
             : injection->m_frame;
}

std::int64_t FailureInjections::GarblingFrame(const std::string& name) const {
  const Injection* injection = Find(name);
  return injection == nullptr || !injection->m_garble ? kNoFrame : injection->m_frame;
}

const FailureInjections::Injection* FailureInjections::Find(const std::string& name) const {
  const auto found = m_failures.find(name);
  return found == m_failures.end() ? nullptr : &found->second;
}

std::vector<std::string> FailureInjections::NamesNeedingWorker() const {
  std::vector<std::string> names;
  for (const auto& [name, injection] : m_failures) {
    if (injection.m_fault != WorkerFault::kNone) {
      names.push_back(name);
    }
  }
  return names;
}

}  // namespace MediaHost
}  // namespace Zeltra

#include "FailureInjection.h"

#include <algorithm>
#include <cctype>

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr const char* kForm = "is not NAME@open, NAME@frame=N or NAME@frame=N:garble";
constexpr std::size_t kLongestFrameDigits = 15;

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
  std::string where = text.substr(at + 1);
  const std::string garble = ":garble";
  const bool garbles = where.size() > garble.size() &&
                       where.compare(where.size() - garble.size(), garble.size(), garble) == 0;
  if (garbles) {
    where.resize(where.size() - garble.size());
  }
  std::int64_t frame = kAtOpen;
  if (where != "open" || garbles) {
    const std::string prefix = "frame=";
    const std::string digits = where.substr(std::min(prefix.size(), where.size()));
    if (where.compare(0, prefix.size(), prefix) != 0 || !IsDigits(digits) ||
        digits.size() > kLongestFrameDigits) {
      return "'" + text + "' " + kForm;
    }
    frame = std::stoll(digits);
  }
  if (!m_failures.emplace(name, Failure{frame, garbles}).second) {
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
  const auto found = m_failures.find(name);
  return found != m_failures.end() && found->second.m_where == kAtOpen;
}

std::int64_t FailureInjections::FailingFrame(const std::string& name) const {
  const auto found = m_failures.find(name);
  return found == m_failures.end() || found->second.m_where == kAtOpen || found->second.m_garble
             ? kNoFrame
             : found->second.m_where;
}

std::int64_t FailureInjections::GarblingFrame(const std::string& name) const {
  const auto found = m_failures.find(name);
  return found == m_failures.end() || !found->second.m_garble ? kNoFrame : found->second.m_where;
}

}  // namespace MediaHost
}  // namespace Zeltra

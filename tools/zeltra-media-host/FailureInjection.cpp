#include "FailureInjection.h"

#include <regex>

namespace Zeltra {
namespace MediaHost {

std::string FailureInjections::Add(const std::string& text) {
  static const std::regex kPattern("([^@]+)@(open|frame=([0-9]{1,15})(:garble)?)");
  std::smatch match;
  if (!std::regex_match(text, match, kPattern)) {
    return "'" + text + "' is not NAME@open, NAME@frame=N or NAME@frame=N:garble";
  }
  const std::int64_t where = match[3].matched ? std::stoll(match[3].str()) : kAtOpen;
  if (!m_failures.emplace(match[1].str(), Failure{where, match[4].matched}).second) {
    return "a failure of " + match[1].str() + " is injected twice";
  }
  return {};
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

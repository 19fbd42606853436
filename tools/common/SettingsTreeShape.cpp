#include "SettingsTreeShape.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace Zeltra {
namespace Tools {
namespace {

const std::array<std::string, 2> kGroups = {"Order", "Disabled"};

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string FindGroupProblem(const Core::Property& group, const std::string& groupPath) {
  for (std::size_t i = 0; i < group.Count(); ++i) {
    const Core::Property& codecNode = group[i];
    const std::string codecPath = groupPath + "/" + codecNode.GetName();
    if (!codecNode.IsArray()) {
      return Quoted(codecPath) + " is not an array of implementation names";
    }
    for (std::size_t j = 0; j < codecNode.Count(); ++j) {
      if (codecNode[j].Count() != 0) {
        return "element " + std::to_string(j) + " of " + Quoted(codecPath) +
               " has children; an implementation name has none";
      }
    }
  }
  return {};
}

}  // namespace

std::string FindSettingsTreeProblem(const Core::Property& root) {
  std::array<bool, kGroups.size()> seen{};
  for (std::size_t i = 0; i < root.Count(); ++i) {
    const std::string& name = root[i].GetName();
    const auto group =
        static_cast<std::size_t>(std::find(kGroups.begin(), kGroups.end(), name) - kGroups.begin());
    if (group == kGroups.size()) {
      return "unexpected node " + Quoted("/" + name) +
             " at the top; a settings tree holds 'Order' and 'Disabled' only";
    }
    if (seen[group]) {
      return "the group " + Quoted("/" + name) + " occurs twice";
    }
    seen[group] = true;
    std::string problem = FindGroupProblem(root[i], "/" + name);
    if (!problem.empty()) {
      return problem;
    }
  }
  for (std::size_t group = 0; group < kGroups.size(); ++group) {
    if (!seen[group]) {
      return "the group " + Quoted("/" + kGroups[group]) + " is missing";
    }
  }
  return {};
}

}  // namespace Tools
}  // namespace Zeltra

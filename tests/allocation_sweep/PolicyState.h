// Everything a policy shows from outside, as one readable string, so that a
// test can compare a policy's state before and after a call and print the
// difference: the bytes that Serialize writes (custom orders and disabled
// sets, in storage order, empty entries included) and, for each codec id
// asked about, the getters, the restricted names and what
// FilterDisabledImplementations leaves of a list holding every name asked
// about plus the empty name (which shows an exclusive entry with an empty
// name).
#ifndef ZELTRA_TESTS_ALLOCATION_SWEEP_POLICYSTATE_H
#define ZELTRA_TESTS_ALLOCATION_SWEEP_POLICYSTATE_H

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "../TestSupport.h"

namespace Zeltra {
namespace Testing {

// `bytes` with every byte outside printable ASCII written as \xHH.
inline std::string Escaped(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  return text;
}

template <class Names>
std::string Joined(const Names& names) {
  std::string text = "[";
  for (const std::string& name : names) {
    text += (text.size() > 1 ? ", '" : "'") + Escaped(name) + "'";
  }
  return text + "]";
}

inline std::string DescribePolicy(const Proc::PolicyDefault& policy, const Names& codecIds,
                                  const Names& names) {
  std::string text = "serialized " + Escaped(SerializedBytes(policy)) + "\n";
  Names probe = names;
  probe.emplace_back();
  for (const std::string& codecId : codecIds) {
    Names restricted;
    std::copy_if(
        names.begin(), names.end(), std::back_inserter(restricted),
        [&](const std::string& name) { return policy.IsImplementationRestricted(codecId, name); });
    Names filtered = probe;
    policy.FilterDisabledImplementations(codecId, filtered);
    text += "codec '" + Escaped(codecId) + "': order " +
            Joined(policy.GetImplementationListOrder(codecId)) + ", custom " +
            Joined(policy.GetCustomImplementationListOrder(codecId)) + ", switched off " +
            Joined(policy.GetDisabledImplementations(codecId)) + ", restricted " +
            Joined(restricted) + ", exclusive '" +
            Escaped(policy.GetExclusiveImplementation(codecId)) + "', filter leaves " +
            Joined(filtered) + "\n";
  }
  return text;
}

// The lines in which two descriptions differ, for a failure message.
inline std::string StateDifference(const std::string& actual, const std::string& expected) {
  const auto lines = [](const std::string& text) {
    Names split;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      split.push_back(text.substr(start, end - start));
    }
    return split;
  };
  const Names actualLines = lines(actual);
  const Names expectedLines = lines(expected);
  std::string difference;
  for (std::size_t i = 0; i < std::max(actualLines.size(), expectedLines.size()); ++i) {
    const std::string* a = i < actualLines.size() ? &actualLines[i] : nullptr;
    const std::string* e = i < expectedLines.size() ? &expectedLines[i] : nullptr;
    if (a == nullptr || e == nullptr || *a != *e) {
      difference += "  expected: " + (e ? *e : std::string("(nothing)")) + "\n";
      difference += "  actual:   " + (a ? *a : std::string("(nothing)")) + "\n";
    }
  }
  return difference;
}

}  // namespace Testing
}  // namespace Zeltra

#endif  // ZELTRA_TESTS_ALLOCATION_SWEEP_POLICYSTATE_H

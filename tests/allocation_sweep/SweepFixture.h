// The policies the allocation sweep starts from, and the codec ids and names
// whose state it compares.
//
// Keys are longer than the standard library's small-string buffer, so that
// copying one allocates. A configured policy holds `count` entries in each of
// its tables, under the codec ids CodecKey('b'), CodecKey('d'), ... and with
// the names NameKey('b'), NameKey('d'), ... in each set: a new key with the
// letter 'a' goes in front of them, 'c' between the first two, 'z' behind.
#ifndef ZELTRA_TESTS_ALLOCATION_SWEEP_SWEEPFIXTURE_H
#define ZELTRA_TESTS_ALLOCATION_SWEEP_SWEEPFIXTURE_H

#include <cstddef>
#include <string>

#include <conf/KnownFormatNames.h>

#include "../TestSupport.h"
#include "PolicyState.h"

namespace Zeltra {
namespace Testing {

inline std::string LongKey(const char* prefix, char letter) {
  return prefix + std::string(1, letter) + "-long-enough-to-live-on-the-heap";
}
inline std::string CodecKey(char letter) { return LongKey("codec-", letter); }
inline std::string NameKey(char letter) { return LongKey("name-", letter); }

// The letter of the index-th entry of a configured table: b, d, f, ...
inline char EntryLetter(std::size_t index) { return static_cast<char>('b' + 2 * index); }

// Entry counts worth sweeping. Flat containers grown one element at a time
// have room to spare at 5 and 7 elements and none at the other counts, so
// both ways of inserting (shifting in place, moving to new storage) are run.
constexpr std::size_t kEntryCounts[] = {0, 1, 2, 4, 5, 7};

// " beside N entries", for naming a variant.
inline std::string Beside(std::size_t entries) {
  return " beside " + std::to_string(entries) + " entries";
}

// Gives `policy` `count` custom orders, disabled sets, restricted sets and
// exclusive names. Each order and disabled set holds `count` names; each
// restricted set holds the same plus NameKey('p'), which no other set holds.
inline void Configure(Proc::PolicyDefault& policy, std::size_t count) {
  Names names;
  for (std::size_t i = 0; i < count; ++i) {
    names.push_back(NameKey(EntryLetter(i)));
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string codecId = CodecKey(EntryLetter(i));
    policy.SetImplementationListOrder(codecId, names);
    for (const std::string& name : names) {
      policy.SetImplementationDisabled(codecId, name, true);
      policy.SetImplementationRestricted(codecId, name, true);
    }
    policy.SetImplementationRestricted(codecId, NameKey('p'), true);
    policy.SetExclusiveImplementation(codecId, names[i], true);
  }
}

// A decoder policy, with its default orders, configured with `count` entries.
inline boost::intrusive_ptr<Proc::PolicyDefault> ConfiguredPolicy(std::size_t count) {
  boost::intrusive_ptr<Proc::PolicyDefault> policy = Proc::PolicyDefault::CreateDecoderPolicy();
  Configure(*policy, count);
  return policy;
}

// Every codec id and name the sweep uses, with the known codec ids (those of
// the default orders) and the empty string.
inline Names SweepCodecIds() {
  Names codecIds = Conf::KnownCodecIds();
  codecIds.emplace_back();
  for (char letter = 'a'; letter <= 'p'; ++letter) {
    codecIds.push_back(CodecKey(letter));
  }
  codecIds.push_back(CodecKey('z'));
  return codecIds;
}

inline Names SweepNames() {
  Names names;
  for (char letter = 'a'; letter <= 'p'; ++letter) {
    names.push_back(NameKey(letter));
  }
  names.push_back(NameKey('y'));
  names.push_back(NameKey('z'));
  return names;
}

// The state of `policy` over the sweep's codec ids and names.
inline std::string Describe(const Proc::PolicyDefault& policy) {
  return DescribePolicy(policy, SweepCodecIds(), SweepNames());
}

}  // namespace Testing
}  // namespace Zeltra

#endif  // ZELTRA_TESTS_ALLOCATION_SWEEP_SWEEPFIXTURE_H

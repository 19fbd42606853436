// Allocation failures in the host's property trees and their reader. Copying,
// adding and reading have the strong guarantee: a failure leaves the target
// as it was and nothing allocated.
#include <optional>

#include <gtest/gtest.h>

#include "AllocationSweep.h"
#include "SweepFixture.h"

namespace Zeltra {
namespace Testing {
namespace {

using Core::Property;

// A tree of three levels with strings that need the heap.
Property SampleTree() {
  Property root(LongKey("root-value-", 'r'));
  AddArray(root.SetChild("Order"), CodecKey('b'), {NameKey('b'), NameKey('d'), ""});
  AddArray(root.SetChild("Disabled"), CodecKey('d'), {NameKey('z')});
  // The chained calls descend one level each, so the string is set on the deepest node, below the
  // leaf.
  root.SetChild(LongKey("leaf-", 'l')).SetChild(LongKey("deeper-", 'd')).SetString(NameKey('q'));
  return root;
}

// Sweeps `change` on a fresh copy of `start`: a failure leaves it as it was,
// a completed change leaves what it leaves unarmed.
template <class Change>
void SweepTreeChange(const std::string& operation, const std::string& variant,
                     const Property& start, Change change) {
  // Both byte strings are taken before any countdown is armed. The expected result comes from
  // running the same change on a copy, so callers need not spell it out.
  const std::string before = TreeBytes(start);
  Property reference(start);
  change(reference);
  const std::string after = TreeBytes(reference);
  SweepAllocationFailures(operation, variant, [&](std::size_t failingIndex) {
    // Copied before the countdown starts, so the copy's own allocations are not failure points of
    // the change.
    Property target(start);
    const bool failed = FailsWithBadAlloc(failingIndex, [&] { change(target); });
    // Escaping turns the serialized bytes into printable text, so that a mismatch can be read in
    // the test output.
    EXPECT_EQ(Escaped(TreeBytes(target)), Escaped(failed ? before : after))
        << operation << " (" << variant << ") with allocation " << failingIndex
        << (failed ? " failing" : " never reached");
    return failed;
  });
}

TEST(PropertyTreeSweep, CopyConstruction) {
  const Property source = SampleTree();
  const std::string bytes = TreeBytes(source);
  SweepAllocationFailures(
      "Property copy constructor", "sample tree", [&](std::size_t failingIndex) {
        std::optional<Property> copy;
        const bool failed = FailsWithBadAlloc(failingIndex, [&] { copy.emplace(source); });
        // std::optional stays empty when the constructor inside emplace throws, so it holds a
        // value exactly when the copy completed.
        EXPECT_EQ(failed, !copy.has_value());
        // After a failure there is no copy to look at, so the source is checked instead: a failed
        // copy must not have altered it.
        EXPECT_EQ(TreeBytes(copy ? *copy : source), bytes);
        return failed;
      });
}

TEST(PropertyTreeSweep, CopyAssignmentAndAdditions) {
  const Property sample = SampleTree();
  const Property other("other");
  const std::string name = LongKey("child-", 'c');
  SweepTreeChange("Property copy assignment", "over a small tree", other,
                  [&](Property& target) { target = sample; });
  // Start and result have the same bytes here, so a target left partly overwritten or emptied by a
  // failed assignment shows up as a difference.
  SweepTreeChange("Property copy assignment", "over the same shape", sample,
                  [&](Property& target) { target = sample; });
  SweepTreeChange("Property::SetChild", "sample tree", sample,
                  [&](Property& target) { target.SetChild(name); });
  // The target is a separate copy, so the tree being added is never an ancestor of the place it is
  // added to.
  SweepTreeChange("Property::Add", "sample subtree", sample,
                  [&](Property& target) { target["Order"].Add(sample); });
  // The result is dropped because only the lookup's effect on the tree matters, and that is
  // compared with an unarmed lookup.
  SweepTreeChange("Property::operator[] by name", "missing child", sample,
                  [&](Property& target) { target[name]; });
}

TEST(PropertyTreeSweep, SerializerReading) {
  const std::string sampleBytes = TreeBytes(SampleTree());
  const std::string settingsBytes = SerializedBytes(*ConfiguredPolicy(5));
  // The pairs hold pointers to the two strings above, which outlive the loop, so the bytes
  // themselves are not copied.
  for (const auto& [variant, bytes] : {std::make_pair("sample tree", &sampleBytes),
                                       std::make_pair("settings tree", &settingsBytes)}) {
    // For the sample variant the bytes read equal those already in the tree; only the settings
    // variant shows that reading replaces the content.
    const Property start = SampleTree();
    const std::string before = TreeBytes(start);
    SweepAllocationFailures(
        "PropertySerializer::Deserialize", variant, [&, bytes = bytes](std::size_t failingIndex) {
          Property root(start);
          // Each attempt gets a new input, so no read starts where an earlier, interrupted one
          // stopped.
          boost::intrusive_ptr<Core::MemoryDataInput> input(new Core::MemoryDataInput(*bytes));
          const bool failed = FailsWithBadAlloc(
              failingIndex, [&] { Core::PropertySerializer::Deserialize(root, input, false); });
          EXPECT_EQ(Escaped(TreeBytes(root)), Escaped(failed ? before : *bytes));
          // A count above 1 would mean the reader still held a reference to the input after
          // returning or throwing.
          EXPECT_EQ(input->GetRefCount(), 1);
          return failed;
        });
  }
}

TEST(PropertyTreeSweep, SerializerWriting) {
  const Property tree = SampleTree();
  const std::string bytes = TreeBytes(tree);
  SweepAllocationFailures(
      "PropertySerializer::Serialize", "sample tree", [&](std::size_t failingIndex) {
        boost::intrusive_ptr<Core::MemoryDataOutput> output(new Core::MemoryDataOutput);
        const bool failed = FailsWithBadAlloc(
            failingIndex, [&] { Core::PropertySerializer::Serialize(tree, output, false); });
        EXPECT_EQ(TreeBytes(tree), bytes);
        EXPECT_EQ(output->GetRefCount(), 1);
        // After a failure the output may hold part of the data, so its content is compared only
        // when writing completed; the tree must be unchanged either way.
        if (!failed) {
          EXPECT_EQ(output->Data(), bytes);
        }
        return failed;
      });
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

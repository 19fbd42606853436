// Fuzz target: arbitrary bytes for the property-tree reader and for a
// policy's Deserialize.
//
// Each of the two either reads the bytes or rejects them with
// SerializationError, leaving what it reads into as it was; what it read
// comes back unchanged from a write and a read. Anything else is a finding:
// another exception, a crash, a leak, a sanitizer report, or one of the
// checks below.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include <core/MemoryStreams.h>
#include <core/Property.h>
#include <core/PropertySerializer.h>
#include <proc/PolicyDefault.h>

namespace {

using Zeltra::Core::MemoryDataInput;
using Zeltra::Core::MemoryDataOutput;
using Zeltra::Core::Property;
using Zeltra::Core::PropertySerializer;
using Zeltra::Core::SerializationError;
using Zeltra::Proc::PolicyDefault;

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "settings stream fuzzer: %s\n", what);
  std::abort();
}

std::string TreeBytes(const Property& tree) {
  boost::intrusive_ptr<MemoryDataOutput> output(new MemoryDataOutput);
  PropertySerializer::Serialize(tree, output, false);
  return output->Data();
}

std::string PolicyBytes(const PolicyDefault& policy) {
  boost::intrusive_ptr<MemoryDataOutput> output(new MemoryDataOutput);
  policy.Serialize(output);
  return output->Data();
}

void ReadTree(const std::string& bytes) {
  Property root("untouched");
  try {
    PropertySerializer::Deserialize(root, new MemoryDataInput(bytes), false);
  } catch (const SerializationError&) {
    if (root.GetString() != "untouched" || !root.GetName().empty() || root.Count() != 0) {
      Finding("a rejected stream changed the tree it was read into");
    }
    return;
  }
  const std::string written = TreeBytes(root);
  Property again;
  PropertySerializer::Deserialize(again, new MemoryDataInput(written), false);
  if (TreeBytes(again) != written) {
    Finding("a tree written and read back differs");
  }
}

void ReadPolicy(const std::string& bytes) {
  const boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
  const std::string before = PolicyBytes(*policy);
  try {
    policy->Deserialize(new MemoryDataInput(bytes));
  } catch (const SerializationError&) {
    if (PolicyBytes(*policy) != before) {
      Finding("a rejected stream changed the policy");
    }
    return;
  }
  const std::string written = PolicyBytes(*policy);
  const boost::intrusive_ptr<PolicyDefault> restored = PolicyDefault::CreateDecoderPolicy();
  restored->Deserialize(new MemoryDataInput(written));
  if (PolicyBytes(*restored) != written) {
    Finding("a policy's settings written and read back differ");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadTree(bytes);
  ReadPolicy(bytes);
  return 0;
}

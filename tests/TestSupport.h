// Helpers shared by the tests: short names for the format constants, a
// policy that counts its live instances, and access to a policy's settings
// tree.
#ifndef ZELTRA_TESTS_TESTSUPPORT_H
#define ZELTRA_TESTS_TESTSUPPORT_H

#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <core/MemoryStreams.h>
#include <core/Property.h>
#include <core/PropertySerializer.h>
#include <proc/PolicyDefault.h>

namespace Zeltra {
namespace Testing {

using Conf::IFormatCodec;
using Conf::IFormatCodecVideo;
using Names = std::vector<std::string>;

// A policy that counts how many of its kind are alive, so that tests see
// exactly when one is destroyed.
class CountedPolicy : public Proc::PolicyDefault {
 public:
  CountedPolicy() noexcept { ++s_alive; }
  ~CountedPolicy() override { --s_alive; }

  static int Alive() noexcept { return s_alive; }

 private:
  static inline int s_alive = 0;
};

// The bytes that Serialize writes for `policy`.
inline std::string SerializedBytes(const Proc::IPolicyEx& policy) {
  boost::intrusive_ptr<Core::MemoryDataOutput> output(new Core::MemoryDataOutput);
  policy.Serialize(output);
  return output->Data();
}

// The settings tree that Serialize writes for `policy`, read back.
inline Core::Property SettingsTree(const Proc::IPolicyEx& policy) {
  Core::Property root;
  Core::PropertySerializer::Deserialize(root, new Core::MemoryDataInput(SerializedBytes(policy)),
                                        false);
  return root;
}

// The bytes of `tree` as the serializer writes them.
inline std::string TreeBytes(const Core::Property& tree) {
  boost::intrusive_ptr<Core::MemoryDataOutput> output(new Core::MemoryDataOutput);
  Core::PropertySerializer::Serialize(tree, output, false);
  return output->Data();
}

// Reads `tree` into `policy` through Deserialize.
inline void Restore(Proc::IPolicyEx& policy, const Core::Property& tree) {
  policy.Deserialize(new Core::MemoryDataInput(TreeBytes(tree)));
}

// The names of the children of `node`, in order.
inline Names ChildNames(const Core::Property& node) {
  Names names;
  for (std::size_t i = 0; i < node.Count(); ++i) {
    names.push_back(node[i].GetName());
  }
  return names;
}

// The string values of the elements of `node`, in order.
inline Names ElementStrings(const Core::Property& node) {
  Names values;
  for (std::size_t i = 0; i < node.Count(); ++i) {
    values.push_back(node[i].GetString());
  }
  return values;
}

// An array node named `name` holding `values`.
inline void AddArray(Core::Property& group, const std::string& name, const Names& values) {
  Core::Property& array = group.SetChild(name);
  array.SetArrayType();
  for (const std::string& value : values) {
    array.Add(Core::Property(value));
  }
}

}  // namespace Testing
}  // namespace Zeltra

#endif  // ZELTRA_TESTS_TESTSUPPORT_H

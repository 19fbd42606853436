// Serialize and Deserialize: the settings tree, round trips and merging.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::PolicyDefault;
using V = IFormatCodecVideo;

TEST(SettingsPersistence, EmptyPolicyWritesTwoEmptyGroups) {
  const Core::Property tree = SettingsTree(*PolicyDefault::CreateMuxerPolicy());
  EXPECT_EQ(tree.GetName(), "");
  EXPECT_EQ(tree.GetString(), "");
  EXPECT_EQ(ChildNames(tree), (Names{"Order", "Disabled"}));
  EXPECT_EQ(tree["Order"].Count(), 0u);
  EXPECT_EQ(tree["Disabled"].Count(), 0u);
}

TEST(SettingsPersistence, TreeNodeByNode) {
  const auto policy = PolicyDefault::CreateDecoderPolicy();
  policy->SetImplementationListOrder("vc1", {"b", "a", "b", ""});
  policy->SetImplementationListOrder("avc", {});
  policy->SetImplementationDisabled("mpeg2", "z", true);
  policy->SetImplementationDisabled("mpeg2", "m", true);
  policy->SetImplementationDisabled("h264", "x", true);
  policy->SetImplementationDisabled("gone", "x", true);
  policy->SetImplementationDisabled("gone", "x", false);
  policy->SetImplementationRestricted("h264", "restricted", true);
  policy->SetExclusiveImplementation("h264", "exclusive", true);

  const Core::Property tree = SettingsTree(*policy);
  ASSERT_EQ(ChildNames(tree), (Names{"Order", "Disabled"}));

  const Core::Property& order = tree["Order"];
  EXPECT_EQ(ChildNames(order), (Names{"avc", "vc1"}));  // ascending codec ids
  for (std::size_t i = 0; i < order.Count(); ++i) {
    EXPECT_TRUE(order[i].IsArray());
  }
  EXPECT_EQ(ElementStrings(order["avc"]), Names{});
  EXPECT_EQ(ElementStrings(order["vc1"]), (Names{"b", "a", "b", ""}));  // front to back

  const Core::Property& disabled = tree["Disabled"];
  EXPECT_EQ(ChildNames(disabled), (Names{"gone", "h264", "mpeg2"}));
  EXPECT_TRUE(disabled["gone"].IsArray());
  EXPECT_EQ(ElementStrings(disabled["gone"]), Names{});
  EXPECT_EQ(ElementStrings(disabled["h264"]), Names{"x"});          // no restricted names
  EXPECT_EQ(ElementStrings(disabled["mpeg2"]), (Names{"m", "z"}));  // ascending
}

TEST(SettingsPersistence, RoundTripIntoAFreshPolicy) {
  const auto saved = PolicyDefault::CreateDecoderPolicy();
  saved->SetImplementationListOrder(V::CODEC_ID_H264, {"b", "a", "b"});
  saved->SetImplementationListOrder(V::CODEC_ID_VC1, {});
  saved->SetImplementationDisabled(V::CODEC_ID_H264, V::DECODER_CUDA_H264_IMPL, true);
  saved->SetImplementationDisabled("emptied", "x", true);
  saved->SetImplementationDisabled("emptied", "x", false);

  const auto restored = PolicyDefault::CreateDecoderPolicy();
  restored->Deserialize(new Core::MemoryDataInput(SerializedBytes(*saved)));

  EXPECT_EQ(restored->GetCustomImplementationListOrder(V::CODEC_ID_H264), (Names{"b", "a", "b"}));
  // The empty custom order comes back as an entry that hides the default.
  EXPECT_TRUE(restored->GetImplementationListOrder(V::CODEC_ID_VC1).empty());
  EXPECT_TRUE(restored->IsImplementationDisabled(V::CODEC_ID_H264, V::DECODER_CUDA_H264_IMPL));
  // Defaults are not persisted; the restored policy keeps its own.
  EXPECT_EQ(restored->GetImplementationListOrder(V::CODEC_ID_WMV3).size(), 2u);
  // The emptied disabled set is not restored as an entry.
  EXPECT_EQ(ChildNames(SettingsTree(*restored)["Disabled"]), Names{V::CODEC_ID_H264});
}

TEST(SettingsPersistence, DeserializeMerges) {
  Core::Property tree("");
  AddArray(tree.SetChild("Order"), "P", {"new"});
  AddArray(tree.SetChild("Disabled"), "P", {"b"});

  const auto policy = PolicyDefault::CreateEncoderPolicy();
  policy->SetImplementationListOrder("P", {"old"});
  policy->SetImplementationListOrder("Q", {"kept"});
  policy->SetImplementationDisabled("P", "a", true);
  policy->SetImplementationRestricted("P", "r", true);
  policy->SetExclusiveImplementation("P", "e", true);
  Restore(*policy, tree);

  EXPECT_EQ(policy->GetCustomImplementationListOrder("P"), Names{"new"});
  EXPECT_EQ(policy->GetCustomImplementationListOrder("Q"), Names{"kept"});
  EXPECT_TRUE(policy->IsImplementationDisabled("P", "a"));
  EXPECT_TRUE(policy->IsImplementationDisabled("P", "b"));
  EXPECT_TRUE(policy->IsImplementationRestricted("P", "r"));
  EXPECT_EQ(policy->GetExclusiveImplementation("P"), "e");
  EXPECT_EQ(policy->GetImplementationListOrder(V::CODEC_ID_H264).size(), 5u);
}

TEST(SettingsPersistence, HandMadeTrees) {
  Core::Property tree("");
  tree.SetChild("Version").SetString("9");  // ignored
  Core::Property& order = tree.SetChild("Order");
  AddArray(order, "P", {"first"});
  AddArray(order, "P", {"second", "third"});
  order.SetChild("Q").Add(Core::Property("not an array"));  // read all the same
  Core::Property& disabled = tree.SetChild("Disabled");
  AddArray(disabled, "P", {"x"});
  AddArray(disabled, "P", {"y"});
  AddArray(tree.SetChild("Restricted"), "P", {"ignored"});

  const auto policy = PolicyDefault::CreateMuxerPolicy();
  Restore(*policy, tree);
  EXPECT_EQ(policy->GetCustomImplementationListOrder("P"), (Names{"second", "third"}));
  EXPECT_EQ(policy->GetCustomImplementationListOrder("Q"), Names{"not an array"});
  const Proc::ImplementationSet names = policy->GetDisabledImplementations("P");
  EXPECT_EQ(Names(names.begin(), names.end()), (Names{"x", "y"}));
  EXPECT_FALSE(policy->IsImplementationRestricted("P", "ignored"));
}

TEST(SettingsPersistence, MissingGroupsReadAsEmpty) {
  Core::Property onlyDisabled("");
  AddArray(onlyDisabled.SetChild("Disabled"), "P", {"x"});
  Core::Property nothing("");

  const auto policy = PolicyDefault::CreateMuxerPolicy();
  Restore(*policy, onlyDisabled);
  Restore(*policy, nothing);
  EXPECT_TRUE(policy->IsImplementationDisabled("P", "x"));
  EXPECT_EQ(SettingsTree(*policy)["Order"].Count(), 0u);
}

TEST(SettingsPersistence, UnreadableStreamLeavesPolicyUnchanged) {
  const auto policy = PolicyDefault::CreateDecoderPolicy();
  policy->SetImplementationDisabled("P", "x", true);
  const std::string before = SerializedBytes(*policy);

  Core::Property tree("");
  AddArray(tree.SetChild("Order"), "P", {"new"});
  AddArray(tree.SetChild("Disabled"), "P", {"y"});
  const std::string bytes = TreeBytes(tree);
  // Cut the stream inside its last element: the Order group is complete.
  EXPECT_THROW(policy->Deserialize(new Core::MemoryDataInput(bytes.substr(0, bytes.size() - 1))),
               Core::SerializationError);
  EXPECT_EQ(SerializedBytes(*policy), before);
}

TEST(SettingsPersistence, NullStreamsReachTheSerializer) {
  const auto policy = PolicyDefault::CreateDecoderPolicy();
  EXPECT_THROW(policy->Serialize(nullptr), Core::SerializationError);
  EXPECT_THROW(policy->Deserialize(nullptr), Core::SerializationError);
}

TEST(SettingsPersistence, StreamReferenceIsReleased) {
  boost::intrusive_ptr<Core::MemoryDataOutput> output(new Core::MemoryDataOutput);
  PolicyDefault::CreateMuxerPolicy()->Serialize(output);
  EXPECT_EQ(output->GetRefCount(), 1);
  boost::intrusive_ptr<Core::MemoryDataInput> input(new Core::MemoryDataInput(output->Data()));
  PolicyDefault::CreateMuxerPolicy()->Deserialize(input);
  EXPECT_EQ(input->GetRefCount(), 1);
}

// A derived policy sees what Deserialize restores through its setters.
class RecordingPolicy : public PolicyDefault {
 public:
  void SetImplementationListOrder(const std::string& codecId,
                                  const std::vector<std::string>& order) override {
    log.push_back("order " + codecId + ":" + std::to_string(order.size()));
    PolicyDefault::SetImplementationListOrder(codecId, order);
  }
  void SetImplementationDisabled(const std::string& codecId, const std::string& name,
                                 bool disabled) override {
    log.push_back("disabled " + codecId + ":" + name + (disabled ? "=true" : "=false"));
    PolicyDefault::SetImplementationDisabled(codecId, name, disabled);
  }

  Names log;
};

TEST(SettingsPersistence, DeserializeGoesThroughVirtualSetters) {
  Core::Property tree("");
  AddArray(tree.SetChild("Order"), "P", {"a", "b"});
  AddArray(tree["Order"], "Q", {});
  AddArray(tree.SetChild("Disabled"), "P", {"x", "y"});

  boost::intrusive_ptr<RecordingPolicy> policy(new RecordingPolicy);
  Restore(*policy, tree);
  EXPECT_EQ(policy->log,
            (Names{"order P:2", "order Q:0", "disabled P:x=true", "disabled P:y=true"}));
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

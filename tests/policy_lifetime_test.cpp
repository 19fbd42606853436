// Construction, reference counting and destruction of a policy.
#include <memory>
#include <type_traits>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Proc::IPolicy;
using Proc::IPolicyEx;
using Proc::PolicyDefault;

// A policy is shared, never copied. A host may construct one itself and
// own it by any smart pointer, or delete it through any pointer to it.
static_assert(!std::is_copy_constructible_v<PolicyDefault>);
static_assert(!std::is_copy_assignable_v<PolicyDefault>);
static_assert(std::is_nothrow_default_constructible_v<PolicyDefault>);
static_assert(std::is_nothrow_destructible_v<PolicyDefault>);
static_assert(std::has_virtual_destructor_v<PolicyDefault>);
// Every interface reaches the counting operations of the one sub-object.
static_assert(std::is_base_of_v<IRefCountable, PolicyDefault>);
static_assert(std::is_base_of_v<ISerializable, PolicyDefault>);
static_assert(std::has_virtual_destructor_v<IRefCountable>);
static_assert(std::has_virtual_destructor_v<ISerializable>);

TEST(PolicyLifetime, ConstructedPolicyHoldsNoReference) {
  auto* policy = new CountedPolicy;
  EXPECT_EQ(policy->GetRefCount(), 0);
  boost::intrusive_ptr<CountedPolicy> owner(policy);
  EXPECT_EQ(owner->GetRefCount(), 1);
}

TEST(PolicyLifetime, EveryFactoryReturnsExactlyOneReference) {
  using Factory = boost::intrusive_ptr<PolicyDefault> (*)();
  for (Factory factory : {&PolicyDefault::CreateDecoderPolicy, &PolicyDefault::CreateEncoderPolicy,
                          &PolicyDefault::CreateMuxerPolicy, &PolicyDefault::CreateParserPolicy}) {
    const boost::intrusive_ptr<PolicyDefault> policy = factory();
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->GetRefCount(), 1);
  }
}

TEST(PolicyLifetime, LastDropDestroysOnce) {
  const int before = CountedPolicy::Alive();
  boost::intrusive_ptr<CountedPolicy> first(new CountedPolicy);
  boost::intrusive_ptr<IPolicy> second = first;
  boost::intrusive_ptr<IRefCountable> third(first.get());
  EXPECT_EQ(first->GetRefCount(), 3);
  EXPECT_EQ(CountedPolicy::Alive(), before + 1);

  first.reset();
  second.reset();
  EXPECT_EQ(CountedPolicy::Alive(), before + 1);
  EXPECT_EQ(third->GetRefCount(), 1);
  third.reset();
  EXPECT_EQ(CountedPolicy::Alive(), before);
}

TEST(PolicyLifetime, ReleaseReturnsTheCountLeft) {
  const int before = CountedPolicy::Alive();
  const IRefCountable* policy = new CountedPolicy;
  EXPECT_EQ(policy->AddRef(), 1);
  EXPECT_EQ(policy->AddRef(), 2);
  EXPECT_EQ(policy->AddRef(), 3);
  EXPECT_EQ(policy->Release(), 2);
  EXPECT_EQ(policy->Release(), 1);
  EXPECT_EQ(CountedPolicy::Alive(), before + 1);
  EXPECT_EQ(policy->Release(), 0);
  EXPECT_EQ(CountedPolicy::Alive(), before);
}

// Deleting through a pointer to any interface runs the whole destructor.
template <class Interface>
void ExpectDeleteThrough() {
  const int before = CountedPolicy::Alive();
  auto* policy = new CountedPolicy;
  policy->SetImplementationDisabled("codec", "name", true);
  policy->SetImplementationListOrder("codec", {"a", "b"});
  Interface* base = policy;
  delete base;
  EXPECT_EQ(CountedPolicy::Alive(), before);
}

TEST(PolicyLifetime, DeleteThroughEveryInterface) {
  ExpectDeleteThrough<PolicyDefault>();
  ExpectDeleteThrough<IPolicy>();
  ExpectDeleteThrough<IPolicyEx>();
  ExpectDeleteThrough<IRefCountable>();
  ExpectDeleteThrough<ISerializable>();
}

TEST(PolicyLifetime, UniquePtrOwnsAPolicy) {
  const int before = CountedPolicy::Alive();
  {
    std::unique_ptr<PolicyDefault> owner = std::make_unique<CountedPolicy>();
    owner->SetImplementationListOrder("codec", {"a", "b"});
    EXPECT_EQ(CountedPolicy::Alive(), before + 1);
    EXPECT_EQ(owner->GetRefCount(), 0);
  }
  EXPECT_EQ(CountedPolicy::Alive(), before);
}

TEST(PolicyLifetime, SerializeThroughEitherDeclarationIsOneOperation) {
  boost::intrusive_ptr<PolicyDefault> policy = PolicyDefault::CreateDecoderPolicy();
  policy->SetImplementationDisabled("h264", "x", true);
  policy->SetImplementationListOrder("vc1", {"y", "z"});

  boost::intrusive_ptr<Core::MemoryDataOutput> viaSerializable(new Core::MemoryDataOutput);
  static_cast<const ISerializable&>(*policy).Serialize(viaSerializable);
  boost::intrusive_ptr<Core::MemoryDataOutput> viaPolicyEx(new Core::MemoryDataOutput);
  static_cast<const IPolicyEx&>(*policy).Serialize(viaPolicyEx);

  EXPECT_FALSE(viaSerializable->Data().empty());
  EXPECT_EQ(viaSerializable->Data(), viaPolicyEx->Data());
}

TEST(PolicyLifetime, DynamicCastFindsEverySubObject) {
  boost::intrusive_ptr<IRefCountable> counted(new CountedPolicy);
  auto* policy = dynamic_cast<PolicyDefault*>(counted.get());
  ASSERT_NE(policy, nullptr);
  EXPECT_EQ(dynamic_cast<ISerializable*>(counted.get()), static_cast<ISerializable*>(policy));
  EXPECT_EQ(dynamic_cast<IPolicyEx*>(counted.get()), static_cast<IPolicyEx*>(policy));
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

// The order of the virtual operations is part of the binary interface: a
// host compiled against the headers calls each operation through a fixed
// slot of the virtual table. Under the Itanium C++ ABI on x86-64 a pointer
// to a virtual member function holds 1 + the byte offset of its slot, and
// the virtual destructor takes the first two slots (complete and deleting).
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include <core/IRefCountable.h>
#include <proc/IPolicy.h>
#include <proc/IPolicyEx.h>
#include <proc/ISerializable.h>
#include <proc/PolicyDefault.h>

namespace Zeltra {
namespace Testing {
namespace {

using Proc::IPolicy;
using Proc::IPolicyEx;
using Proc::PolicyDefault;

#if defined(__x86_64__) && defined(__GXX_ABI_VERSION)
constexpr bool kItaniumX8664 = true;
#else
constexpr bool kItaniumX8664 = false;
#endif

// The vtable slot that `member` of `Class` dispatches through.
template <class Class, class Function>
std::ptrdiff_t Slot(Function Class::*member) {
  static_assert(sizeof(member) == 2 * sizeof(std::ptrdiff_t), "Itanium member pointer");
  std::ptrdiff_t words[2];
  std::memcpy(words, &member, sizeof member);
  EXPECT_EQ(words[0] % 2, 1) << "not a virtual member function";
  return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

struct SlotCase {
  const char* operation;
  std::ptrdiff_t slot;
  std::ptrdiff_t expected;
};

void ExpectSlots(std::initializer_list<SlotCase> cases) {
  for (const SlotCase& c : cases) {
    EXPECT_EQ(c.slot, c.expected) << c.operation;
  }
}

TEST(VirtualOrder, InterfacesDeclareTheirOperationsInOrder) {
  if (!kItaniumX8664) {
    GTEST_SKIP() << "reads member pointers as the Itanium C++ ABI lays them out on x86-64";
  }
  ExpectSlots({
      {"IRefCountable::AddRef", Slot(&IRefCountable::AddRef), 2},
      {"IRefCountable::GetRefCount", Slot(&IRefCountable::GetRefCount), 3},
      {"IRefCountable::Release", Slot(&IRefCountable::Release), 4},
      {"ISerializable::Serialize", Slot(&ISerializable::Serialize), 2},
      {"IPolicy::IsImplementationDisabled", Slot(&IPolicy::IsImplementationDisabled), 5},
      {"IPolicy::SortImplementationList", Slot(&IPolicy::SortImplementationList), 6},
      {"IPolicy::FilterDisabledImplementations", Slot(&IPolicy::FilterDisabledImplementations), 7},
      {"IPolicy::FilterImplementationsByEncoderSettings",
       Slot(&IPolicy::FilterImplementationsByEncoderSettings), 8},
      {"IPolicy::IsImplementationRestricted", Slot(&IPolicy::IsImplementationRestricted), 9},
      {"IPolicyEx::SetImplementationDisabled", Slot(&IPolicyEx::SetImplementationDisabled), 10},
      {"IPolicyEx::SetExclusiveImplementation", Slot(&IPolicyEx::SetExclusiveImplementation), 11},
      {"IPolicyEx::Serialize", Slot(&IPolicyEx::Serialize), 12},
      {"IPolicyEx::Deserialize", Slot(&IPolicyEx::Deserialize), 13},
      {"IPolicyEx::SetImplementationListOrder", Slot(&IPolicyEx::SetImplementationListOrder), 14},
      {"IPolicyEx::GetCustomImplementationListOrder",
       Slot(&IPolicyEx::GetCustomImplementationListOrder), 15},
      {"IPolicyEx::GetImplementationListOrder", Slot(&IPolicyEx::GetImplementationListOrder), 16},
      {"IPolicyEx::GetDisabledImplementations", Slot(&IPolicyEx::GetDisabledImplementations), 17},
      {"IPolicyEx::GetExclusiveImplementation", Slot(&IPolicyEx::GetExclusiveImplementation), 18},
      {"IPolicyEx::SetDefaultImplementationListOrder",
       Slot(&IPolicyEx::SetDefaultImplementationListOrder), 19},
  });
}

// The policy's own table: destructor, AddRef, GetRefCount, Release, the
// five queries of IPolicy, the ten operations of IPolicyEx.
TEST(VirtualOrder, PolicyDefaultKeepsTheInterfacesOrder) {
  if (!kItaniumX8664) {
    GTEST_SKIP() << "reads member pointers as the Itanium C++ ABI lays them out on x86-64";
  }
  ExpectSlots({
      {"AddRef", Slot(&PolicyDefault::AddRef), 2},
      {"GetRefCount", Slot(&PolicyDefault::GetRefCount), 3},
      {"Release", Slot(&PolicyDefault::Release), 4},
      {"IsImplementationDisabled", Slot(&PolicyDefault::IsImplementationDisabled), 5},
      {"SortImplementationList", Slot(&PolicyDefault::SortImplementationList), 6},
      {"FilterDisabledImplementations", Slot(&PolicyDefault::FilterDisabledImplementations), 7},
      {"FilterImplementationsByEncoderSettings",
       Slot(&PolicyDefault::FilterImplementationsByEncoderSettings), 8},
      {"IsImplementationRestricted", Slot(&PolicyDefault::IsImplementationRestricted), 9},
      {"SetImplementationDisabled", Slot(&PolicyDefault::SetImplementationDisabled), 10},
      {"SetExclusiveImplementation", Slot(&PolicyDefault::SetExclusiveImplementation), 11},
      {"Serialize", Slot(&PolicyDefault::Serialize), 12},
      {"Deserialize", Slot(&PolicyDefault::Deserialize), 13},
      {"SetImplementationListOrder", Slot(&PolicyDefault::SetImplementationListOrder), 14},
      {"GetCustomImplementationListOrder", Slot(&PolicyDefault::GetCustomImplementationListOrder),
       15},
      {"GetImplementationListOrder", Slot(&PolicyDefault::GetImplementationListOrder), 16},
      {"GetDisabledImplementations", Slot(&PolicyDefault::GetDisabledImplementations), 17},
      {"GetExclusiveImplementation", Slot(&PolicyDefault::GetExclusiveImplementation), 18},
      {"SetDefaultImplementationListOrder", Slot(&PolicyDefault::SetDefaultImplementationListOrder),
       19},
  });
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

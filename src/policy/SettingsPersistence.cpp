// The settings tree: a policy's custom orders and disabled sets as a
// property tree.
//
//   "" (root)
//   +-- "Order"     one array per entry of the custom orders, by codec id;
//   |                its elements are the list, front to back
//   +-- "Disabled"  one array per entry of the disabled sets, by codec id;
//                    its elements are the set's names, ascending
//
// Both groups are always written. The reader walks each group by position,
// takes a child's name as the codec id and its elements' strings as names,
// and ignores every other child of the root.
#include <string>
#include <utility>

#include <core/Property.h>
#include <core/PropertySerializer.h>
#include <proc/PolicyDefault.h>

namespace Zeltra {
namespace Proc {
namespace {

// Plain character constants, not std::string objects: they need no code to
// run when the library is loaded and no destructor when it is unloaded.
constexpr const char* kOrderGroup = "Order";
constexpr const char* kDisabledGroup = "Disabled";

// Adds to `group` one array per table entry, named by its codec id and
// holding its names in the container's order.
template <class Table>
void WriteGroup(Core::Property& group, const Table& table) {
  for (const auto& [codecId, names] : table) {
    Core::Property& codecNode = group.SetChild(codecId);
    codecNode.SetArrayType();
    for (const std::string& name : names) {
      codecNode.Add(Core::Property(name));
    }
  }
}

}  // namespace

void PolicyDefault::Serialize(boost::intrusive_ptr<Core::IDataOutput> output) const {
  Core::Property root("");
  WriteGroup(root.SetChild(kOrderGroup), m_customOrders);
  WriteGroup(root.SetChild(kDisabledGroup), m_disabled);
  // Moving passes on the one reference this call holds.
  Core::PropertySerializer::Serialize(root, std::move(output), false);
}

void PolicyDefault::Deserialize(boost::intrusive_ptr<Core::IDataInput> input) {
  Core::Property root("");
  Core::PropertySerializer::Deserialize(root, std::move(input), false);

  Core::Property& orders = root[kOrderGroup];
  for (std::size_t i = 0; i < orders.Count(); ++i) {
    Core::Property& codecNode = orders[i];
    ImplementationList order;
    order.reserve(codecNode.Count());
    for (std::size_t j = 0; j < codecNode.Count(); ++j) {
      order.push_back(codecNode[j].GetString());
    }
    SetImplementationListOrder(codecNode.GetName(), order);
  }

  Core::Property& disabled = root[kDisabledGroup];
  for (std::size_t i = 0; i < disabled.Count(); ++i) {
    Core::Property& codecNode = disabled[i];
    for (std::size_t j = 0; j < codecNode.Count(); ++j) {
      SetImplementationDisabled(codecNode.GetName(), codecNode[j].GetString(), true);
    }
  }
}

}  // namespace Proc
}  // namespace Zeltra

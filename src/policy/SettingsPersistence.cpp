// The settings tree: a policy's custom orders and disabled sets as a
// property tree.
//
//   "" (root)
//   +-- "Order"     one array per entry of the custom orders, by codec id;
//   |                its elements are the list, front to back
//   +-- "Disabled"  one array per entry of the disabled sets, by codec id;
//                    its elements are the set's names, ascending
//
// Both groups are always written. The reader takes each child's name of a
// group as the codec id and its elements' strings as names, applies them in
// ascending order of codec id and name, and ignores every other child of the
// root.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

bool ByNameThenPosition(const std::pair<const Core::Property*, std::size_t>& left,
                        const std::pair<const Core::Property*, std::size_t>& right) {
  const int names = left.first->GetName().compare(right.first->GetName());
  return names != 0 ? names < 0 : left.second < right.second;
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

  // The stream's entries go in ascending order of codec id and name, so that
  // each lands at the end of the sorted tables and nothing has to move: in
  // the order of the stream, a descending one would move every entry added
  // before it, for a cost that grows with the square of their number. Of a
  // codec id's orders the stream's last still wins: ties keep the stream's
  // order. (std::stable_sort would hide a failed allocation of its buffer
  // by working without one, so positions break the ties.)
  std::vector<std::pair<const Core::Property*, std::size_t>> orderNodes;
  Core::Property& orders = root[kOrderGroup];
  orderNodes.reserve(orders.Count());
  for (std::size_t i = 0; i < orders.Count(); ++i) {
    orderNodes.emplace_back(&orders[i], i);
  }
  std::sort(orderNodes.begin(), orderNodes.end(), ByNameThenPosition);
  for (const auto& [codecNode, position] : orderNodes) {
    ImplementationList order;
    order.reserve(codecNode->Count());
    for (std::size_t j = 0; j < codecNode->Count(); ++j) {
      order.push_back((*codecNode)[j].GetString());
    }
    SetImplementationListOrder(codecNode->GetName(), order);
  }

  // A disabled name is added once however often and in whatever order it
  // comes, so its pairs are sorted as a whole.
  std::vector<std::pair<std::string_view, std::string>> disabledNames;
  Core::Property& disabled = root[kDisabledGroup];
  for (std::size_t i = 0; i < disabled.Count(); ++i) {
    const Core::Property& codecNode = disabled[i];
    for (std::size_t j = 0; j < codecNode.Count(); ++j) {
      disabledNames.emplace_back(codecNode.GetName(), codecNode[j].GetString());
    }
  }
  std::sort(disabledNames.begin(), disabledNames.end());
  for (const auto& [codecId, name] : disabledNames) {
    SetImplementationDisabled(std::string(codecId), name, true);
  }
}

}  // namespace Proc
}  // namespace Zeltra

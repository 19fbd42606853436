/// \class Zeltra::Core::Property
/// Property: one node of a property tree, the host's form for settings.
///
/// A node has a name, a string value, an array flag and an ordered sequence of
/// children. Children added with SetChild() carry a name; elements appended
/// with Add() are copies of other nodes, usually unnamed values. Both kinds
/// share one sequence, which Count() and the index operator walk:
///
/// ```
///   Zeltra::Core::Property root("");
///   Zeltra::Core::Property& list = root.SetChild("Order").SetChild("h264");
///   list.SetArrayType();
///   list.Add(Zeltra::Core::Property("first"));
///   list.Add(Zeltra::Core::Property("second"));
///   root["Order"]["h264"][1].GetString();  // "second"
/// ```
///
/// Children are owned by their parent and are never moved in memory: a
/// reference to a child stays valid until the child itself is destroyed,
/// however many siblings are added after it.
///
/// Names are compared byte for byte (same bytes, same length). A node may hold
/// several children of one name; lookups by name find the first of them.
///
/// Copying a node copies its whole subtree. Destroying a node destroys its
/// subtree. A tree is not synchronised: const operations may run side by side,
/// a change excludes every other access.
#ifndef ZELTRA_CORE_PROPERTY_H
#define ZELTRA_CORE_PROPERTY_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <core/HostExport.h>

namespace Zeltra {
namespace Core {

class ZELTRA_HOST_API Property {
 public:
  /// A detached node without a name, holding `value`.
  explicit Property(std::string value = std::string()) noexcept;

  /// Deep copy; strong guarantee (on std::bad_alloc nothing is left behind).
  Property(const Property& other);
  /// Takes over the name, value, flag and children of `other`, which is left
  /// valid but unspecified.
  Property(Property&& other) noexcept;
  /// Deep copy; strong guarantee.
  Property& operator=(const Property& other);
  /// Takes over the name, value, flag and children of `other`, which is left
  /// valid but unspecified.
  Property& operator=(Property&& other) noexcept;
  virtual ~Property();

  /// Exchanges the names, values, flags and children of the two nodes.
  void swap(Property& other) noexcept;

  /// The node's name; empty for a detached node or an element.
  const std::string& GetName() const noexcept { return m_name; }

  /// The node's value.
  ///@{
  std::string GetString() const { return m_value; }
  void SetString(std::string value) noexcept { m_value.swap(value); }
  ///@}

  /// Appends an empty child named `name` and returns it. It does not look for
  /// an existing child of that name. Strong guarantee.
  Property& SetChild(const std::string& name);

  /// Appends a copy of `element` (with its name and subtree). Strong guarantee.
  void Add(const Property& element);

  /// Marks the node as an array. The flag says what the node is meant to hold;
  /// it does not change how children are stored or found.
  ///@{
  void SetArrayType() noexcept { m_isArray = true; }
  bool IsArray() const noexcept { return m_isArray; }
  ///@}

  /// Number of children and elements.
  std::size_t Count() const noexcept { return m_children.size(); }

  /// The child or element at `index`. Throws std::out_of_range when `index`
  /// is not below Count().
  ///@{
  Property& operator[](std::size_t index);
  const Property& operator[](std::size_t index) const;
  ///@}

  /// Whether a child named `name` exists. O(Count()).
  bool ChildExists(const std::string& name) const noexcept;

  /// The first child named `name`. When there is none, appends an empty child
  /// of that name and returns it, so a missing group reads as an empty node.
  /// Strong guarantee. O(Count()).
  Property& operator[](const std::string& name);

  /// The first child named `name`. Throws std::out_of_range when there is
  /// none; ask ChildExists() first.
  const Property& operator[](const std::string& name) const;

 private:
  std::string m_name;
  std::string m_value;
  bool m_isArray = false;
  std::vector<std::unique_ptr<Property>> m_children;
};

/// Exchanges `a` and `b`, as a.swap(b) does.
inline void swap(Property& a, Property& b) noexcept { a.swap(b); }

}  // namespace Core
}  // namespace Zeltra

#endif  // ZELTRA_CORE_PROPERTY_H

#include <core/Property.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Zeltra {
namespace Core {
namespace {

// The first of `children` named `name`, or null.
const Property* FindChild(const std::vector<std::unique_ptr<Property>>& children,
                          const std::string& name) noexcept {
  const auto found = std::find_if(children.begin(), children.end(),
                                  [&name](const auto& child) { return child->GetName() == name; });
  return found == children.end() ? nullptr : found->get();
}

}  // namespace

Property::Property(std::string value) noexcept : m_value(std::move(value)) {}

Property::Property(const Property& other)
    : m_name(other.m_name), m_value(other.m_value), m_isArray(other.m_isArray) {
  m_children.reserve(other.m_children.size());
  for (const auto& child : other.m_children) {
    m_children.push_back(std::make_unique<Property>(*child));
  }
}

Property::Property(Property&& other) noexcept = default;

Property& Property::operator=(const Property& other) {
  Property copy(other);
  swap(copy);
  return *this;
}

Property& Property::operator=(Property&& other) noexcept = default;

Property::~Property() = default;

void Property::swap(Property& other) noexcept {
  m_name.swap(other.m_name);
  m_value.swap(other.m_value);
  std::swap(m_isArray, other.m_isArray);
  m_children.swap(other.m_children);
}

Property& Property::SetChild(const std::string& name) {
  auto child = std::make_unique<Property>();
  child->m_name = name;
  m_children.push_back(std::move(child));
  return *m_children.back();
}

void Property::Add(const Property& element) {
  m_children.push_back(std::make_unique<Property>(element));
}

Property& Property::operator[](std::size_t index) {
  return const_cast<Property&>(std::as_const(*this)[index]);
}

const Property& Property::operator[](std::size_t index) const {
  if (index >= m_children.size()) {
    throw std::out_of_range("Property '" + m_name + "': index " + std::to_string(index) +
                            " is not below its count " + std::to_string(m_children.size()));
  }
  return *m_children[index];
}

bool Property::ChildExists(const std::string& name) const noexcept {
  return FindChild(m_children, name) != nullptr;
}

Property& Property::operator[](const std::string& name) {
  if (const Property* child = FindChild(m_children, name)) {
    return const_cast<Property&>(*child);
  }
  return SetChild(name);
}

const Property& Property::operator[](const std::string& name) const {
  if (const Property* child = FindChild(m_children, name)) {
    return *child;
  }
  throw std::out_of_range("Property '" + m_name + "' has no child named '" + name + "'");
}

}  // namespace Core
}  // namespace Zeltra

// Property: names, values, children and elements of a property tree.
#include <stdexcept>
#include <type_traits>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Core::Property;

static_assert(std::is_nothrow_move_constructible_v<Property>);
static_assert(std::has_virtual_destructor_v<Property>);

TEST(Property, DetachedNodeHoldsItsString) {
  const Property node("value");
  EXPECT_EQ(node.GetName(), "");
  EXPECT_EQ(node.GetString(), "value");
  EXPECT_FALSE(node.IsArray());
  EXPECT_EQ(node.Count(), 0u);
}

TEST(Property, ChildrenAndElementsShareOneSequence) {
  Property root;
  root.SetChild("a").SetString("1");
  Property& list = root.SetChild("list");
  list.SetArrayType();
  list.Add(Property("x"));
  list.Add(Property("y"));
  root.Add(Property("element"));

  ASSERT_EQ(root.Count(), 3u);
  EXPECT_EQ(root[0].GetName(), "a");
  EXPECT_EQ(root[1].GetName(), "list");
  EXPECT_EQ(root[2].GetString(), "element");
  EXPECT_TRUE(root["list"].IsArray());
  EXPECT_EQ(ElementStrings(root["list"]), (Names{"x", "y"}));
}

TEST(Property, ReferencesToChildrenSurviveLaterSiblings) {
  Property root;
  Property& first = root.SetChild("first");
  for (int i = 0; i < 100; ++i) {
    root.SetChild("child" + std::to_string(i));
  }
  first.SetString("still here");
  EXPECT_EQ(root["first"].GetString(), "still here");
}

TEST(Property, LookupByNameIsExactAndFindsTheFirst) {
  Property root;
  root.SetChild("Name").SetString("first");
  root.SetChild("Name").SetString("second");
  const Property& view = root;
  EXPECT_TRUE(view.ChildExists("Name"));
  EXPECT_FALSE(view.ChildExists("name"));
  EXPECT_FALSE(view.ChildExists("Name "));
  EXPECT_EQ(view["Name"].GetString(), "first");
}

TEST(Property, MissingChildNonConstAddsAnEmptyOneConstThrows) {
  Property root;
  const Property& view = root;
  EXPECT_THROW(view["missing"], std::out_of_range);
  Property& added = root["missing"];
  EXPECT_EQ(added.Count(), 0u);
  EXPECT_EQ(added.GetString(), "");
  EXPECT_TRUE(view.ChildExists("missing"));
  EXPECT_EQ(&root["missing"], &added);  // found, not added again
  EXPECT_EQ(root.Count(), 1u);
}

TEST(Property, IndexOutOfRangeThrows) {
  Property root;
  root.Add(Property("only"));
  EXPECT_THROW(root[1], std::out_of_range);
  EXPECT_THROW(static_cast<const Property&>(root)[5], std::out_of_range);
}

TEST(Property, CopyIsDeep) {
  Property original;
  AddArray(original, "list", {"a", "b"});
  Property copy = original;
  copy["list"][0].SetString("changed");
  copy["list"].Add(Property("c"));
  EXPECT_EQ(ElementStrings(original["list"]), (Names{"a", "b"}));
  EXPECT_EQ(ElementStrings(copy["list"]), (Names{"changed", "b", "c"}));
  EXPECT_TRUE(copy["list"].IsArray());

  Property assigned("x");
  assigned = original;
  EXPECT_EQ(ElementStrings(assigned["list"]), (Names{"a", "b"}));
  EXPECT_EQ(assigned.GetString(), "");
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

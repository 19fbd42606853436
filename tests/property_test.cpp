// Property: names, values, children and elements of a property tree.
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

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

// An array holding two elements, and a plain node holding a child.
Property ArrayNode() {
  Property node("array value");
  node.SetArrayType();
  node.Add(Property("a"));
  node.Add(Property("b"));
  return node;
}

Property PlainNode() {
  Property node("plain value");
  node.SetChild("child");
  return node;
}

// `node` written and read back, into `into`.
Property ReadBack(const Property& node, Property into) {
  Core::PropertySerializer::Deserialize(into, new Core::MemoryDataInput(TreeBytes(node)), false);
  return into;
}

struct ArrayFlagCase {
  const char* description;
  std::function<Property()> result;
  const char* value;  // GetString() of the result, which shows where it came from
  bool isArray;
};

const ArrayFlagCase kArrayFlagCases[] = {
    {"swap gives the plain node the array's flag",
     [] {
       Property plain = PlainNode();
       Property array = ArrayNode();
       plain.swap(array);
       return plain;
     },
     "array value", true},
    {"swap gives the array the plain node's flag",
     [] {
       Property plain = PlainNode();
       Property array = ArrayNode();
       swap(array, plain);
       return array;
     },
     "plain value", false},
    {"a copy of an array", [] { return Property(ArrayNode()); }, "array value", true},
    {"a node moved from an array",
     [] {
       Property array = ArrayNode();
       return Property(std::move(array));
     },
     "array value", true},
    {"an array copied over a plain node",
     [] {
       Property target = PlainNode();
       const Property array = ArrayNode();
       target = array;
       return target;
     },
     "array value", true},
    {"a plain node copied over an array",
     [] {
       Property target = ArrayNode();
       const Property plain = PlainNode();
       target = plain;
       return target;
     },
     "plain value", false},
    {"an array moved over a plain node",
     [] {
       Property target = PlainNode();
       target = ArrayNode();
       return target;
     },
     "array value", true},
    {"a plain node moved over an array",
     [] {
       Property target = ArrayNode();
       target = PlainNode();
       return target;
     },
     "plain value", false},
    {"an array node in a tree assigned a plain node",
     [] {
       Property root;
       AddArray(root, "list", {"x"});
       Property& list = root["list"];  // the name goes with the assignment
       list = PlainNode();
       return list;
     },
     "plain value", false},
    {"a plain node in a tree assigned from an array node of another tree",
     [] {
       Property source;
       AddArray(source, "list", {"x"});
       source["list"].SetString("array value");
       Property root;
       Property& plain = root.SetChild("plain");
       plain = source["list"];
       return plain;
     },
     "array value", true},
    {"a stream whose root is an array", [] { return ReadBack(ArrayNode(), Property()); },
     "array value", true},
    {"a plain stream read into an array root", [] { return ReadBack(PlainNode(), ArrayNode()); },
     "plain value", false},
    {"an array stream read into a plain root", [] { return ReadBack(ArrayNode(), PlainNode()); },
     "array value", true},
};

TEST(Property, EveryWayOfTakingANodeKeepsItsArrayFlag) {
  for (const ArrayFlagCase& test : kArrayFlagCases) {
    SCOPED_TRACE(test.description);
    const Property result = test.result();
    EXPECT_EQ(result.GetString(), test.value);
    EXPECT_EQ(result.IsArray(), test.isArray);
  }
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

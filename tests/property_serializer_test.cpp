// PropertySerializer: round trips, and every kind of bad input rejected with
// a SerializationError that names the problem and its byte offset.
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace Zeltra {
namespace Testing {
namespace {

using Core::MemoryDataInput;
using Core::Property;
using Core::PropertySerializer;
using Core::SerializationError;

Property ReadBytes(const std::string& bytes, bool raw = false) {
  Property root;
  PropertySerializer::Deserialize(root, new MemoryDataInput(bytes), raw);
  return root;
}

TEST(PropertySerializer, RoundTripKeepsEverything) {
  Property root("root value");
  root.SetChild("plain").SetString(std::string("with\0nul", 8));
  AddArray(root, "list", {"b", "", "a", "b"});
  Property* deep = &root.SetChild("deep");
  for (std::size_t level = 2; level <= PropertySerializer::kMaxDepth; ++level) {
    deep = &deep->SetChild("level" + std::to_string(level));
  }
  deep->SetString(std::string(10000, 'x'));

  const Property back = ReadBytes(TreeBytes(root));
  EXPECT_EQ(back.GetString(), "root value");
  EXPECT_EQ(ChildNames(back), (Names{"plain", "list", "deep"}));
  EXPECT_EQ(back["plain"].GetString(), std::string("with\0nul", 8));
  EXPECT_FALSE(back["plain"].IsArray());
  EXPECT_TRUE(back["list"].IsArray());
  EXPECT_EQ(ElementStrings(back["list"]), (Names{"b", "", "a", "b"}));
  const Property* node = &back["deep"];
  for (std::size_t level = 2; level <= PropertySerializer::kMaxDepth; ++level) {
    node = &(*node)["level" + std::to_string(level)];
  }
  EXPECT_EQ(node->GetString().size(), 10000u);
}

TEST(PropertySerializer, RawStreamHasNoHeader) {
  Property root("v");
  boost::intrusive_ptr<Core::MemoryDataOutput> output(new Core::MemoryDataOutput);
  PropertySerializer::Serialize(root, output, true);
  EXPECT_EQ(output->Data(), std::string("\x00\x00\x01v\x00", 5));
  EXPECT_EQ(ReadBytes(output->Data(), true).GetString(), "v");
  EXPECT_THROW(ReadBytes(output->Data(), false), SerializationError);
}

TEST(PropertySerializer, ReadsNoBytePastTheTree) {
  const std::string tree = TreeBytes(Property("v"));
  boost::intrusive_ptr<MemoryDataInput> input(new MemoryDataInput(tree + "next"));
  Property root;
  PropertySerializer::Deserialize(root, input, false);
  EXPECT_EQ(input->Remaining(), 4u);
}

const std::string kHeader("ZPT\x01", 4);

struct BadInputCase {
  const char* description;
  std::string bytes;
  const char* problem;  // a part of what() that names the problem
  std::uint64_t offset;
};

std::string Nested(std::size_t levels) {
  // Each level: flags, empty name, empty value, one child.
  std::string bytes = kHeader;
  for (std::size_t i = 0; i < levels; ++i) bytes += std::string("\x00\x00\x00\x01", 4);
  return bytes + std::string("\x00\x00\x00\x00", 4);
}

const BadInputCase kBadInputCases[] = {
    {"empty stream", "", "magic", 0},
    {"wrong magic", std::string("XPT\x01\x00\x00\x00\x00", 8), "magic", 0},
    {"missing version", "ZPT", "version", 3},
    {"unknown version", std::string("ZPT\x02\x00\x00\x00\x00", 8), "version 2", 3},
    {"missing node", kHeader, "node flags", 4},
    {"unknown flags", kHeader + std::string("\x02\x00\x00\x00", 4), "flags", 4},
    {"name longer than the stream", kHeader + std::string("\x00\x05", 2) + "ab", "5 bytes", 8},
    {"huge name length", kHeader + std::string("\x00\xff\xff\xff\xff\x0f", 6) + "ab", "bytes", 12},
    {"varint over 64 bits", kHeader + std::string("\x00", 1) + std::string(10, '\xff') + "\x01",
     "64 bits", 5},
    // The tenth byte of a varint carries bit 63 alone: 1 fits, 2 does not,
    // with or without a continuation bit.
    {"tenth varint byte above 1",
     kHeader + std::string("\x00", 1) + std::string(9, '\xff') + "\x02", "64 bits", 5},
    {"tenth varint byte 1 reads as 2^64-1",
     kHeader + std::string("\x00", 1) + std::string(9, '\xff') + "\x01",
     "node name of 18446744073709551615 bytes ends after 0", 15},
    {"truncated varint", kHeader + std::string("\x00\x80", 2), "node name", 6},
    {"more children than present", kHeader + std::string("\x00\x00\x00\x03\x00\x00\x00\x00", 8),
     "child count 3", 12},
    {"huge child count", kHeader + std::string("\x00\x00\x00\xff\xff\xff\xff\xff\x01", 9),
     "child count", 13},
    {"nesting too deep", Nested(PropertySerializer::kMaxDepth + 1), "deeper than 64",
     4 + 4 * (PropertySerializer::kMaxDepth + 1)},
};

TEST(PropertySerializer, RejectsBadInput) {
  for (const BadInputCase& test : kBadInputCases) {
    SCOPED_TRACE(test.description);
    Property root("untouched");
    root.SetChild("child");
    try {
      PropertySerializer::Deserialize(root, new MemoryDataInput(test.bytes), false);
      ADD_FAILURE() << "no exception";
    } catch (const SerializationError& error) {
      EXPECT_NE(std::string(error.what()).find(test.problem), std::string::npos) << error.what();
      EXPECT_EQ(error.Offset(), test.offset) << error.what();
      EXPECT_NE(std::string(error.what()).find("offset " + std::to_string(test.offset)),
                std::string::npos)
          << error.what();
    }
    EXPECT_EQ(root.GetString(), "untouched");
    EXPECT_EQ(ChildNames(root), Names{"child"});
  }
}

TEST(PropertySerializer, DeepestAllowedNestingReads) {
  EXPECT_NO_THROW(ReadBytes(Nested(PropertySerializer::kMaxDepth)));
}

// A root whose children are chains of unnamed, empty nodes of the given
// depths below it, in turn: a depth of 1 is a leaf child of the root.
Property Branches(const std::vector<std::size_t>& depths) {
  Property root;
  for (const std::size_t depth : depths) {
    Property* node = &root.SetChild("");
    for (std::size_t level = 1; level < depth; ++level) {
      node = &node->SetChild("");
    }
  }
  return root;
}

// The stream of Branches(depths), written by hand so that it may be deeper
// than the writer allows: each node a flags byte, an empty name, an empty
// value and its count of children (one byte; the counts stay small).
std::string BranchBytes(const std::vector<std::size_t>& depths) {
  std::string bytes = kHeader + std::string("\x00\x00\x00", 3) + char(depths.size());
  for (const std::size_t depth : depths) {
    for (std::size_t level = 1; level < depth; ++level) bytes += std::string("\x00\x00\x00\x01", 4);
    bytes += std::string("\x00\x00\x00\x00", 4);
  }
  return bytes;
}

constexpr std::size_t kMax = PropertySerializer::kMaxDepth;

struct DepthCase {
  const char* description;
  std::vector<std::size_t> depths;  // of the root's branches, in turn
  bool tooDeep;
  std::uint64_t offset;  // where the reader finds the first node too deep
};

const DepthCase kDepthCases[] = {
    {"a branch at the limit, then leaves", {kMax, 1, 1}, false, 0},
    {"leaves, then a branch at the limit", {1, 1, kMax}, false, 0},
    {"two branches at the limit", {kMax, kMax}, false, 0},
    {"a branch too deep, then leaves", {kMax + 1, 1, 1}, true, 4 + 4 + 4 * kMax},
    {"a branch at the limit, then one too deep",
     {kMax, kMax + 1},
     true,
     4 + 4 + 4 * kMax + 4 * kMax},
    {"leaves, a branch too deep, leaves", {1, kMax + 1, 1}, true, 4 + 4 + 4 + 4 * kMax},
};

TEST(PropertySerializer, DepthCountsEachBranchFromTheRoot) {
  for (const DepthCase& test : kDepthCases) {
    SCOPED_TRACE(test.description);
    const Property tree = Branches(test.depths);
    boost::intrusive_ptr<Core::MemoryDataOutput> output(new Core::MemoryDataOutput);
    if (test.tooDeep) {
      EXPECT_THROW(PropertySerializer::Serialize(tree, output, false), SerializationError);
      EXPECT_TRUE(output->Data().empty());
      try {
        ReadBytes(BranchBytes(test.depths));
        ADD_FAILURE() << "read a stream nested too deep";
      } catch (const SerializationError& error) {
        EXPECT_EQ(error.Offset(), test.offset) << error.what();
      }
    } else {
      PropertySerializer::Serialize(tree, output, false);
      EXPECT_EQ(output->Data(), BranchBytes(test.depths));
      const Property back = ReadBytes(output->Data());
      EXPECT_EQ(back.Count(), test.depths.size());
    }
  }
}

TEST(PropertySerializer, EveryTruncationOfAValidStreamIsRejected) {
  Property root;
  AddArray(root.SetChild("Order"), "h264", {"a", "b"});
  AddArray(root.SetChild("Disabled"), "vc1", {"c"});
  const std::string bytes = TreeBytes(root);
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_THROW(ReadBytes(bytes.substr(0, size)), SerializationError) << size;
  }
}

TEST(PropertySerializer, NullStreamsAndTooDeepTreesAreRejected) {
  Property root;
  EXPECT_THROW(PropertySerializer::Serialize(root, nullptr, false), SerializationError);
  EXPECT_THROW(PropertySerializer::Deserialize(root, nullptr, false), SerializationError);

  Property* deep = &root;
  for (std::size_t level = 0; level <= PropertySerializer::kMaxDepth; ++level) {
    deep = &deep->SetChild("x");
  }
  boost::intrusive_ptr<Core::MemoryDataOutput> output(new Core::MemoryDataOutput);
  EXPECT_THROW(PropertySerializer::Serialize(root, output, false), SerializationError);
  EXPECT_TRUE(output->Data().empty());
}

}  // namespace
}  // namespace Testing
}  // namespace Zeltra

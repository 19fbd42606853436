#include <core/PropertySerializer.h>

#include <algorithm>
#include <array>
#include <utility>

namespace Zeltra {
namespace Core {
namespace {

constexpr std::array<unsigned char, 4> kHeader = {'Z', 'P', 'T', 0x01};
constexpr unsigned char kArrayFlag = 0x01;
// A varint of 64 bits takes at most ten bytes.
constexpr int kMaxVarintBytes = 10;
// Strings are read in pieces of at most this size, so that a length no bytes
// back up costs no more memory than the bytes that really follow.
constexpr std::size_t kReadChunk = 4096;

class Writer {
 public:
  explicit Writer(IDataOutput& output) : m_output(output) {}

  void WriteNode(const Property& node) {
    const unsigned char flags = node.IsArray() ? kArrayFlag : 0;
    m_output.Write(&flags, 1);
    WriteString(node.GetName());
    WriteString(node.GetString());
    WriteVarint(node.Count());
    for (std::size_t i = 0; i < node.Count(); ++i) {
      WriteNode(node[i]);
    }
  }

 private:
  void WriteVarint(std::uint64_t value) {
    std::array<unsigned char, kMaxVarintBytes> bytes{};
    std::size_t size = 0;
    do {
      bytes[size] = static_cast<unsigned char>(value & 0x7F);
      value >>= 7;
      if (value != 0) {
        bytes[size] |= 0x80;
      }
      ++size;
    } while (value != 0);
    m_output.Write(bytes.data(), size);
  }

  void WriteString(const std::string& text) {
    WriteVarint(text.size());
    m_output.Write(text.data(), text.size());
  }

  IDataOutput& m_output;
};

// Depth of the deepest node below `node`, `node` itself at `level`; stops
// counting once it passes `limit`.
std::size_t DeepestLevel(const Property& node, std::size_t level, std::size_t limit) {
  std::size_t deepest = level;
  for (std::size_t i = 0; i < node.Count() && deepest <= limit; ++i) {
    deepest = std::max(deepest, DeepestLevel(node[i], level + 1, limit));
  }
  return deepest;
}

class Reader {
 public:
  explicit Reader(IDataInput& input) : m_input(input) {}

  void ReadHeader() {
    std::array<unsigned char, kHeader.size()> header{};
    const std::size_t got = m_input.Read(header.data(), header.size());
    if (got < 3 || !std::equal(header.begin(), header.begin() + 3, kHeader.begin())) {
      throw SerializationError("not a property stream: the magic bytes 'ZPT' are missing", 0);
    }
    if (got < header.size()) {
      throw SerializationError("truncated stream: the format version is missing", got);
    }
    if (header[3] != kHeader[3]) {
      throw SerializationError(
          "unsupported format version " + std::to_string(header[3]) + " (this reader knows 1)", 3);
    }
    m_offset += header.size();
  }

  // Reads one node with its subtree. Returns it as the only child of a holder
  // node, since a node's name is given when the node is made.
  void ReadTree(Property& holder) { ReadChild(holder, 0); }

 private:
  // Reads a node record and appends it, with its subtree, to `parent`.
  void ReadChild(Property& parent, std::size_t level) {
    const std::uint64_t start = m_offset;
    if (level > PropertySerializer::kMaxDepth) {
      throw SerializationError(
          "nodes nest deeper than " + std::to_string(PropertySerializer::kMaxDepth) + " levels",
          start);
    }
    unsigned char flags = 0;
    ReadExactly(&flags, 1, "node flags");
    if ((flags & ~kArrayFlag) != 0) {
      throw SerializationError("unknown node flags " + std::to_string(flags), start);
    }
    Property& node = parent.SetChild(ReadString("node name"));
    if ((flags & kArrayFlag) != 0) {
      node.SetArrayType();
    }
    node.SetString(ReadString("node value"));
    const std::uint64_t countOffset = m_offset;
    const std::uint64_t count = ReadVarint("child count");
    for (std::uint64_t i = 0; i < count; ++i) {
      if (AtEnd()) {
        throw SerializationError("truncated stream: the child count " + std::to_string(count) +
                                     " read at byte offset " + std::to_string(countOffset) +
                                     " is larger than the children present (" + std::to_string(i) +
                                     ")",
                                 m_offset);
      }
      ReadChild(node, level + 1);
    }
  }

  // Whether the stream is exhausted. Peeks one byte and keeps it for the next
  // read, so no byte past the tree is consumed.
  bool AtEnd() {
    if (!m_hasPeeked) {
      m_hasPeeked = m_input.Read(&m_peeked, 1) == 1;
    }
    return !m_hasPeeked;
  }

  std::size_t ReadBytes(void* buffer, std::size_t size) {
    if (size == 0) {
      return 0;
    }
    std::size_t got = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    if (m_hasPeeked) {
      bytes[0] = m_peeked;
      m_hasPeeked = false;
      got = 1;
    }
    if (got < size) {
      got += m_input.Read(bytes + got, size - got);
    }
    return got;
  }

  void ReadExactly(void* buffer, std::size_t size, const char* what) {
    const std::size_t got = ReadBytes(buffer, size);
    m_offset += got;
    if (got < size) {
      throw SerializationError(std::string("truncated stream: ") + what + " ends after " +
                                   std::to_string(got) + " of " + std::to_string(size) + " bytes",
                               m_offset);
    }
  }

  std::uint64_t ReadVarint(const char* what) {
    const std::uint64_t start = m_offset;
    std::uint64_t value = 0;
    for (int i = 0; i < kMaxVarintBytes; ++i) {
      unsigned char byte = 0;
      ReadExactly(&byte, 1, what);
      const std::uint64_t bits = byte & 0x7F;
      if (i == kMaxVarintBytes - 1 && bits > 1) {
        break;
      }
      value |= bits << (7 * i);
      if ((byte & 0x80) == 0) {
        return value;
      }
    }
    throw SerializationError(std::string(what) + " does not fit in 64 bits", start);
  }

  std::string ReadString(const char* what) {
    const std::uint64_t length = ReadVarint(what);
    std::string text;
    while (text.size() < length) {
      const std::size_t piece =
          static_cast<std::size_t>(std::min<std::uint64_t>(length - text.size(), kReadChunk));
      const std::size_t before = text.size();
      text.resize(before + piece);
      const std::size_t got = ReadBytes(&text[before], piece);
      m_offset += got;
      if (got < piece) {
        throw SerializationError(std::string("truncated stream: ") + what + " of " +
                                     std::to_string(length) + " bytes ends after " +
                                     std::to_string(before + got),
                                 m_offset);
      }
    }
    return text;
  }

  IDataInput& m_input;
  std::uint64_t m_offset = 0;
  unsigned char m_peeked = 0;
  bool m_hasPeeked = false;
};

}  // namespace

SerializationError::SerializationError(const std::string& problem, std::uint64_t offset)
    : std::runtime_error("property stream: " + problem + " (at byte offset " +
                         std::to_string(offset) + ")"),
      m_offset(offset) {}

SerializationError::~SerializationError() = default;

// The streams come by value, as everywhere in the host's interface: the call
// holds its own reference for as long as it runs.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void PropertySerializer::Serialize(const Property& root, boost::intrusive_ptr<IDataOutput> output,
                                   bool raw) {
  if (!output) {
    throw SerializationError("null output stream", 0);
  }
  if (DeepestLevel(root, 0, kMaxDepth) > kMaxDepth) {
    throw SerializationError("the tree nests deeper than " + std::to_string(kMaxDepth) +
                                 " levels and could not be read back",
                             0);
  }
  if (!raw) {
    output->Write(kHeader.data(), kHeader.size());
  }
  Writer(*output).WriteNode(root);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): see Serialize.
void PropertySerializer::Deserialize(Property& root, boost::intrusive_ptr<IDataInput> input,
                                     bool raw) {
  if (!input) {
    throw SerializationError("null input stream", 0);
  }
  Reader reader(*input);
  if (!raw) {
    reader.ReadHeader();
  }
  Property holder;
  reader.ReadTree(holder);
  root.swap(holder[0]);
}

}  // namespace Core
}  // namespace Zeltra

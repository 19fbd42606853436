/// \class Zeltra::Core::PropertySerializer
/// PropertySerializer: writes a property tree to a stream and reads it back.
///
/// ```
///   boost::intrusive_ptr<MemoryDataOutput> out(new MemoryDataOutput);
///   PropertySerializer::Serialize(tree, out, false);
///   Property restored;
///   PropertySerializer::Deserialize(
///       restored, new MemoryDataInput(out->Data()), false);
/// ```
///
/// Names, values, array flags and the order of children survive a round trip.
///
/// Encoding (all integers are unsigned LEB128 varints of at most 64 bits):
///
/// ```
///   stream := header node            (no header when `raw` is true)
///   header := 'Z' 'P' 'T' 0x01       magic and format version 1
///   node   := flags name value count child*count
///   flags  := one byte; bit 0: the node is an array; other bits are zero
///   name   := length byte*length
///   value  := length byte*length
///   count  := number of children that follow, each a node
/// ```
///
/// The reader treats the bytes as hostile. A null stream, a wrong header, an
/// unknown flag, an overlong varint, a string or child count that runs past the
/// end of the stream, or nesting deeper than kMaxDepth levels below the root
/// throws SerializationError, which tells what is wrong and at which byte
/// offset. The reader allocates only for bytes it has actually read: a declared
/// length or count reserves nothing in advance.
#ifndef ZELTRA_CORE_PROPERTYSERIALIZER_H
#define ZELTRA_CORE_PROPERTYSERIALIZER_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include <core/HostExport.h>
#include <core/IDataInput.h>
#include <core/IDataOutput.h>
#include <core/Property.h>

namespace Zeltra {
namespace Core {

/// A stream handed to PropertySerializer does not hold a valid tree, or a
/// tree is too deep to be written.
class ZELTRA_HOST_API SerializationError : public std::runtime_error {
 public:
  /// An error whose what() names `problem` and `offset`.
  SerializationError(const std::string& problem, std::uint64_t offset);
  ~SerializationError() override;

  /// Byte offset in the stream (after the header for a raw stream, counted
  /// from the stream's first byte) at which the problem was found.
  std::uint64_t Offset() const noexcept { return m_offset; }

 private:
  std::uint64_t m_offset;
};

class ZELTRA_HOST_API PropertySerializer {
 public:
  /// Deepest level below the root that a stream may hold; the root is level 0.
  static constexpr std::size_t kMaxDepth = 64;

  /// Writes `root` and its subtree to `output`. `raw` true leaves out the
  /// header, for a tree embedded in a larger stream. Throws SerializationError
  /// for a null stream or a tree deeper than kMaxDepth (nothing written then),
  /// and passes on what the stream throws.
  static void Serialize(const Property& root, boost::intrusive_ptr<IDataOutput> output, bool raw);

  /// Reads one tree from `input` into `root`, replacing its name, value, flag
  /// and children. `raw` must match the writer's. On any failure `root` is left
  /// as it was. Reads no byte past the end of the tree.
  static void Deserialize(Property& root, boost::intrusive_ptr<IDataInput> input, bool raw);
};

}  // namespace Core
}  // namespace Zeltra

#endif  // ZELTRA_CORE_PROPERTYSERIALIZER_H

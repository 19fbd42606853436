#include "Floors.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <defaults/DefaultOrderRows.h>

namespace Zeltra {
namespace Bench {
namespace {

using Conf::IFormatCodec;
using Conf::IFormatCodecVideo;
using Proc::ImplementationList;
using Proc::ImplementationSet;

Proc::OrderTable OrdersOf(std::initializer_list<Proc::DefaultOrderRow> rows) {
  Proc::OrderTable orders;
  orders.reserve(rows.size());
  for (const Proc::DefaultOrderRow& row : rows) {
    ImplementationList& list = orders[*row.m_codecId];
    list.reserve(row.m_names.size());
    for (const std::string* name : row.m_names) {
      list.push_back(*name);
    }
  }
  return orders;
}

boost::intrusive_ptr<Proc::PolicyDefault> PolicyWith(Proc::OrderTable orders) {
  boost::intrusive_ptr<Proc::PolicyDefault> policy(new Proc::PolicyDefault);
  policy->SetDefaultImplementationListOrder(orders);
  return policy;
}

std::size_t PositionIn(const ImplementationList& names, const std::string& name) {
  return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

// The set of `codecId` in `table`, or null.
const ImplementationSet* SetOf(const Proc::SetTable& table, const std::string& codecId) {
  const auto entry = table.find(codecId);
  return entry == table.end() ? nullptr : &entry->second;
}

bool IsIn(const ImplementationSet* names, const std::string& name) {
  return names != nullptr && names->count(name) != 0;
}

// The settings stream as the host's serializer lays it out: a header, then
// each node as its flags, name, value and number of children, followed by
// the children; a string is its length as a varint, then its bytes.
constexpr char kStreamHeader[] = {'Z', 'P', 'T', 0x01};
constexpr unsigned char kArrayNode = 0x01;
constexpr const char* kOrderGroup = "Order";
constexpr const char* kDisabledGroup = "Disabled";

// Lays out a settings stream: counts its bytes, or appends them to a string.
class StreamWriter {
 public:
  // Appends to `bytes`, or with null only counts.
  explicit StreamWriter(std::string* bytes) : m_bytes(bytes) {
    Put({std::begin(kStreamHeader), sizeof kStreamHeader});
  }

  void Node(unsigned char flags, std::string_view name, std::string_view value,
            std::size_t children) {
    const auto flagByte = static_cast<char>(flags);
    Put({&flagByte, 1});
    String(name);
    String(value);
    Varint(children);
  }

  // One array per entry of `table`, its names as unnamed values.
  template <class Table>
  void Group(std::string_view name, const Table& table) {
    Node(0, name, {}, table.size());
    for (const auto& [codecId, names] : table) {
      Node(kArrayNode, codecId, {}, names.size());
      for (const std::string& element : names) {
        Node(0, {}, element, 0);
      }
    }
  }

  std::size_t Size() const { return m_size; }

 private:
  void Put(std::string_view piece) {
    m_size += piece.size();
    if (m_bytes != nullptr) {
      m_bytes->append(piece);
    }
  }

  void Varint(std::size_t value) {
    do {
      const auto low = static_cast<unsigned char>(value & 0x7F);
      value >>= 7;
      const auto byte = static_cast<char>(value != 0 ? low | 0x80 : low);
      Put({&byte, 1});
    } while (value != 0);
  }

  void String(std::string_view text) {
    Varint(text.size());
    Put(text);
  }

  std::string* m_bytes;
  std::size_t m_size = 0;
};

// Reads a settings stream field by field, so that no byte past the tree is
// taken from the stream. Checks only that no field is cut short.
class StreamReader {
 public:
  explicit StreamReader(Core::IDataInput& input) : m_input(input) {
    std::array<char, sizeof kStreamHeader> header{};
    Exactly(header.data(), header.size());
    if (!std::equal(header.begin(), header.end(), std::begin(kStreamHeader))) {
      throw std::runtime_error("not a settings stream");
    }
  }

  // The next node's flags, name and value; returns its number of children.
  std::uint64_t Node(std::string& name, std::string& value) {
    unsigned char flags = 0;
    Exactly(&flags, 1);
    String(name);
    String(value);
    return Varint();
  }

  // Reads a node's children and all below them.
  void Skip(std::uint64_t children) {
    std::string name;
    std::string value;
    for (std::uint64_t i = 0; i < children; ++i) {
      Skip(Node(name, value));
    }
  }

 private:
  void Exactly(void* buffer, std::size_t size) {
    if (m_input.Read(buffer, size) != size) {
      throw std::runtime_error("settings stream cut short");
    }
  }

  std::uint64_t Varint() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      unsigned char byte = 0;
      Exactly(&byte, 1);
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) {
        return value;
      }
    }
    throw std::runtime_error("settings stream: overlong varint");
  }

  void String(std::string& text) {
    text.resize(static_cast<std::size_t>(Varint()));
    if (!text.empty()) {
      Exactly(&text[0], text.size());
    }
  }

  Core::IDataInput& m_input;
};

}  // namespace

Proc::OrderTable FloorDecoderOrders() { return OrdersOf(Proc::kDecoderDefaultRows); }

Proc::OrderTable FloorEncoderOrders() { return OrdersOf(Proc::kEncoderDefaultRows); }

boost::intrusive_ptr<Proc::PolicyDefault> FloorCreateDecoderPolicy() {
  return PolicyWith(FloorDecoderOrders());
}

boost::intrusive_ptr<Proc::PolicyDefault> FloorCreateEncoderPolicy() {
  return PolicyWith(FloorEncoderOrders());
}

boost::intrusive_ptr<Proc::PolicyDefault> FloorCreateEmptyPolicy() {
  return boost::intrusive_ptr<Proc::PolicyDefault>(new Proc::PolicyDefault);
}

ImplementationList FloorGetImplementationListOrder(const PolicyTables& tables,
                                                   const std::string& codecId) {
  const auto custom = tables.customOrders.find(codecId);
  if (custom != tables.customOrders.end()) {
    return custom->second;
  }
  const auto fallback = tables.defaultOrders.find(codecId);
  if (fallback != tables.defaultOrders.end()) {
    return fallback->second;
  }
  return ImplementationList();
}

void FloorSortImplementationList(const PolicyTables& tables, const std::string& codecId,
                                 ImplementationList& list) {
  const ImplementationList order = FloorGetImplementationListOrder(tables, codecId);
  const ImplementationList original = list;
  std::sort(list.begin(), list.end(),
            [&order, &original](const std::string& a, const std::string& b) {
              const std::size_t orderA = PositionIn(order, a);
              const std::size_t orderB = PositionIn(order, b);
              if (orderA < order.size() || orderB < order.size()) {
                return orderA < orderB;
              }
              return PositionIn(original, a) < PositionIn(original, b);
            });
}

void FloorFilterDisabledImplementations(const PolicyTables& tables, const std::string& codecId,
                                        ImplementationList& list) {
  const ImplementationSet* disabled = SetOf(tables.disabled, codecId);
  const ImplementationSet* restricted = SetOf(tables.restricted, codecId);
  const auto switchedOff = [disabled, restricted](const std::string& name) {
    return IsIn(disabled, name) || IsIn(restricted, name);
  };
  const auto exclusive = tables.exclusive.find(codecId);
  if (exclusive != tables.exclusive.end()) {
    const auto found = std::find(list.begin(), list.end(), exclusive->second);
    if (found != list.end() && !switchedOff(*found)) {
      std::iter_swap(list.begin(), found);
      list.erase(list.begin() + 1, list.end());
      return;
    }
  }
  list.erase(std::remove_if(list.begin(), list.end(), switchedOff), list.end());
}

void FloorFilterImplementationsByEncoderSettings(const std::string& codecId,
                                                 ImplementationList& list,
                                                 const Core::Property& settings) {
  if (codecId != IFormatCodecVideo::CODEC_ID_H264 ||
      !settings.ChildExists(IFormatCodec::TAG_MULTIPASS_ENCODING)) {
    return;
  }
  if (settings[IFormatCodec::TAG_MULTIPASS_ENCODING].GetString() ==
      IFormatCodec::TAG_ONE_PASS_MODE) {
    return;
  }
  for (const std::string* encoder :
       {&IFormatCodecVideo::ENCODER_NVENC_H264_IMPL, &IFormatCodecVideo::ENCODER_CUDA_H264_IMPL,
        &IFormatCodecVideo::ENCODER_IM_HW_H264_IMPL}) {
    const auto found = std::find(list.begin(), list.end(), *encoder);
    if (found != list.end()) {
      list.erase(found);
    }
  }
  if (list.empty()) {
    list.push_back(IFormatCodec::ENCODER_FFMPEG_IMPL);
  }
}

void FloorSerialize(const PolicyTables& tables, boost::intrusive_ptr<Core::IDataOutput> output) {
  const auto layOut = [&tables](StreamWriter& writer) {
    writer.Node(0, {}, {}, 2);
    writer.Group(kOrderGroup, tables.customOrders);
    writer.Group(kDisabledGroup, tables.disabled);
  };
  StreamWriter counter(nullptr);
  layOut(counter);
  std::string bytes;
  bytes.reserve(counter.Size());
  StreamWriter writer(&bytes);
  layOut(writer);
  output->Write(bytes.data(), bytes.size());
}

void FloorDeserialize(Proc::PolicyDefault& policy, boost::intrusive_ptr<Core::IDataInput> input) {
  StreamReader reader(*input);
  bool orderSeen = false;
  bool disabledSeen = false;
  std::string name;
  std::string value;
  std::string codecId;
  const std::uint64_t groups = reader.Node(name, value);
  for (std::uint64_t group = 0; group < groups; ++group) {
    std::uint64_t entries = reader.Node(name, value);
    // The first group of each name counts; any other child is passed over.
    // The two groups fill different tables, so each entry is applied as it
    // is read.
    const bool isOrder = !orderSeen && name == kOrderGroup;
    const bool isDisabled = !disabledSeen && name == kDisabledGroup;
    orderSeen = orderSeen || isOrder;
    disabledSeen = disabledSeen || isDisabled;
    if (!isOrder && !isDisabled) {
      reader.Skip(entries);
      continue;
    }
    for (; entries > 0; --entries) {
      const std::uint64_t names = reader.Node(codecId, value);
      ImplementationList order;
      if (isOrder) {
        order.reserve(static_cast<std::size_t>(names));
      }
      for (std::uint64_t i = 0; i < names; ++i) {
        reader.Skip(reader.Node(name, value));
        if (isOrder) {
          order.push_back(value);
        } else {
          policy.SetImplementationDisabled(codecId, value, true);
        }
      }
      if (isOrder) {
        policy.SetImplementationListOrder(codecId, order);
      }
    }
  }
}

}  // namespace Bench
}  // namespace Zeltra

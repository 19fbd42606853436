#include "LimitInputs.h"

#include <boost/intrusive_ptr.hpp>

#include <core/MemoryStreams.h>
#include <core/Property.h>
#include <core/PropertySerializer.h>

namespace Zeltra {
namespace Bench {
namespace {

using Core::MemoryDataOutput;
using Core::Property;
using Core::PropertySerializer;

// The `index`th of the names of `width` printable characters, in byte order.
std::string NameAt(std::size_t index, std::size_t width) {
  constexpr char kFirst = '!';
  constexpr std::size_t kLetters = '~' - '!' + 1;
  std::string name(width, kFirst);
  for (std::size_t position = width; position-- > 0; index /= kLetters) {
    name[position] = static_cast<char>(kFirst + index % kLetters);
  }
  return name;
}

}  // namespace

std::string SettingsBytes(const SettingsShape& shape, std::size_t count, bool descending) {
  constexpr std::size_t kWidth = 3;
  Property root;
  Property& order = root.SetChild("Order");
  Property& disabled = root.SetChild("Disabled");
  Property& group = std::string(shape.group) == "Order" ? order : disabled;
  Property* single = nullptr;
  if (!shape.manyCodecIds) {
    single = &group.SetChild("h264");
    single->SetArrayType();
  }
  for (std::size_t step = 0; step < count; ++step) {
    const std::size_t index = descending ? count - 1 - step : step;
    if (shape.manyCodecIds) {
      Property& codec = group.SetChild(NameAt(index, kWidth));
      codec.SetArrayType();
      codec.Add(Property("x"));
    } else {
      single->Add(Property(shape.oneNameRepeated ? std::string() : NameAt(index, kWidth)));
    }
  }
  const boost::intrusive_ptr<MemoryDataOutput> output(new MemoryDataOutput);
  PropertySerializer::Serialize(root, output, false);
  return output->Data();
}

std::string SettingsAtTheLimit(const SettingsShape& shape, bool descending) {
  std::size_t count = kSettingsLimit / 4;
  for (;;) {
    std::string bytes = SettingsBytes(shape, count, descending);
    if (bytes.size() <= kSettingsLimit) {
      return bytes;
    }
    count = static_cast<std::size_t>(static_cast<double>(count) * kSettingsLimit /
                                     static_cast<double>(bytes.size()) * 0.999);
  }
}

std::string JsonOfEmptyDisabledLists() {
  std::string text = R"({"disabled": {)";
  for (std::size_t index = 0; text.size() < kJsonLimit - 64; ++index) {
    text += (index == 0 ? "\"k" : ",\"k") + std::to_string(index) + "\":[]";
  }
  return text + "}}";
}

std::string JsonOfOneDisabledNameRepeated() {
  std::string text = R"({"disabled": {"h264": ["x")";
  while (text.size() < kJsonLimit - 64) {
    text += R"(,"x")";
  }
  return text + "]}}";
}

std::string JsonOfDeepNesting() {
  const std::size_t depth = (kJsonLimit - 64) / 2;
  return R"({"order": {"h264": )" + std::string(depth, '[') + std::string(depth, ']') + "}}";
}

}  // namespace Bench
}  // namespace Zeltra

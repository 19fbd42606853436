#include "Floors.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <core/PropertySerializer.h>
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

void RemoveMembers(const Proc::SetTable& table, const std::string& codecId,
                   ImplementationList& list) {
  const auto entry = table.find(codecId);
  if (entry == table.end()) {
    return;
  }
  const ImplementationSet& names = entry->second;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&names](const std::string& name) { return names.count(name) != 0; }),
             list.end());
}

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
  RemoveMembers(tables.disabled, codecId, list);
  RemoveMembers(tables.restricted, codecId, list);
  const auto exclusive = tables.exclusive.find(codecId);
  if (exclusive == tables.exclusive.end()) {
    return;
  }
  const auto found = std::find(list.begin(), list.end(), exclusive->second);
  if (found != list.end()) {
    std::iter_swap(list.begin(), found);
    list.erase(list.begin() + 1, list.end());
  }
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
  Core::Property root("");
  WriteGroup(root.SetChild("Order"), tables.customOrders);
  WriteGroup(root.SetChild("Disabled"), tables.disabled);
  Core::PropertySerializer::Serialize(root, std::move(output), false);
}

void FloorDeserialize(Proc::PolicyDefault& policy, boost::intrusive_ptr<Core::IDataInput> input) {
  Core::Property root("");
  Core::PropertySerializer::Deserialize(root, std::move(input), false);
  Core::Property& orders = root["Order"];
  for (std::size_t i = 0; i < orders.Count(); ++i) {
    Core::Property& codecNode = orders[i];
    ImplementationList order;
    order.reserve(codecNode.Count());
    for (std::size_t j = 0; j < codecNode.Count(); ++j) {
      order.push_back(codecNode[j].GetString());
    }
    policy.SetImplementationListOrder(codecNode.GetName(), order);
  }
  Core::Property& disabled = root["Disabled"];
  for (std::size_t i = 0; i < disabled.Count(); ++i) {
    Core::Property& codecNode = disabled[i];
    for (std::size_t j = 0; j < codecNode.Count(); ++j) {
      policy.SetImplementationDisabled(codecNode.GetName(), codecNode[j].GetString(), true);
    }
  }
}

}  // namespace Bench
}  // namespace Zeltra

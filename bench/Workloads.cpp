#include "Workloads.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <conf/KnownFormatNames.h>
#include <proc/PolicyDefault.h>

namespace Zeltra {
namespace Bench {
namespace {

using Conf::IFormatCodec;
using Conf::IFormatCodecVideo;

PolicyTables TablesOf(const Proc::PolicyDefault& policy) {
  PolicyTables tables;
  for (const std::string& codecId : Conf::KnownCodecIds()) {
    Proc::ImplementationList order = policy.GetImplementationListOrder(codecId);
    if (!order.empty()) {
      tables.defaultOrders[codecId] = std::move(order);
    }
  }
  return tables;
}

}  // namespace

Proc::ImplementationList DecoderH264Candidates() {
  Proc::ImplementationList candidates = SortedDecoderH264Candidates();
  std::reverse(candidates.begin(), candidates.end());
  return candidates;
}

Proc::ImplementationList SortedDecoderH264Candidates() {
  return Proc::PolicyDefault::CreateDecoderPolicy()->GetImplementationListOrder(
      IFormatCodecVideo::CODEC_ID_H264);
}

Proc::ImplementationList OneRequestCandidates() {
  return {IFormatCodecVideo::DECODER_CUDA_H264_IMPL, IFormatCodec::DECODER_FFMPEG_IMPL,
          IFormatCodecVideo::DECODER_IM_SW_H264_IMPL};
}

Proc::ImplementationList EncoderH264Candidates() {
  return Proc::PolicyDefault::CreateEncoderPolicy()->GetImplementationListOrder(
      IFormatCodecVideo::CODEC_ID_H264);
}

Core::Property MultiPassSettings() {
  Core::Property settings("");
  settings.SetChild("bitrate").SetString("8000000");
  settings.SetChild("gop_size").SetString("60");
  settings.SetChild(IFormatCodec::TAG_MULTIPASS_ENCODING).SetString("two_pass");
  settings.SetChild("profile").SetString("high");
  return settings;
}

PolicyTables DecoderPolicyTables() { return TablesOf(*Proc::PolicyDefault::CreateDecoderPolicy()); }

PolicyTables EncoderPolicyTables() { return TablesOf(*Proc::PolicyDefault::CreateEncoderPolicy()); }

PolicyTables SavedDecoderPolicyTables() {
  PolicyTables tables = DecoderPolicyTables();
  tables.disabled[IFormatCodecVideo::CODEC_ID_H264].insert(
      IFormatCodecVideo::DECODER_CUDA_H264_IMPL);
  tables.disabled[IFormatCodecVideo::CODEC_ID_VC1].insert(IFormatCodecVideo::DECODER_CUDA_VC1_IMPL);
  tables.customOrders[IFormatCodecVideo::CODEC_ID_MPEG2VIDEO] = {
      IFormatCodecVideo::DECODER_IM_HW_MPEG2_IMPL, IFormatCodec::DECODER_FFMPEG_IMPL,
      IFormatCodecVideo::DECODER_IM_SW_MPEG2_IMPL};
  return tables;
}

Proc::ImplementationList GeneratedNames(std::size_t count, std::size_t first) {
  Proc::ImplementationList names;
  names.reserve(count);
  for (std::size_t i = first; i < first + count; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "decoder.vendor%04zu.h264", i);
    names.emplace_back(name);
  }
  return names;
}

SortCase SortGrowthCase(std::size_t size) {
  SortCase sortCase;
  sortCase.tables.customOrders[IFormatCodecVideo::CODEC_ID_H264] = GeneratedNames(size);
  sortCase.list = GeneratedNames(size, size / 4);
  std::mt19937 random(20240601);
  std::shuffle(sortCase.list.begin(), sortCase.list.end(), random);
  return sortCase;
}

FilterCase FilterGrowthCase(std::size_t size) {
  FilterCase filterCase;
  filterCase.list = GeneratedNames(size);
  for (std::size_t i = 0; i < size; ++i) {
    if (i % 2 == 0) {
      filterCase.tables.disabled[IFormatCodecVideo::CODEC_ID_H264].insert(filterCase.list[i]);
    } else if (i % 4 == 1) {
      filterCase.tables.restricted[IFormatCodecVideo::CODEC_ID_H264].insert(filterCase.list[i]);
    }
  }
  return filterCase;
}

}  // namespace Bench
}  // namespace Zeltra

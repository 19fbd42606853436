// The benchmark suite: each operation a host runs when it opens a codec,
// measured beside its floor, plus the sort and the disabled filter over
// growing lists, and the sort beside a sort keyed once by position
// (KeyedSort.h). scripts/run-benchmarks.sh runs it and prints the tables.
//
//   zeltra_policy_bench [BENCHMARK OPTION...]   check every floor, then measure
//   zeltra_policy_bench --check-floors          check every floor and stop
//
// Either way a floor that gives another result than the library makes the
// binary exit with status 1 before anything is measured.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/intrusive_ptr.hpp>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <conf/KnownFormatNames.h>
#include <core/MemoryStreams.h>
#include <core/Property.h>
#include <proc/PolicyDefault.h>

#include "Floors.h"
#include "KeyedSort.h"
#include "PolicyTables.h"
#include "RegisterOperation.h"
#include "Workloads.h"

namespace Zeltra {
namespace Bench {
namespace {

using Conf::IFormatCodecVideo;
using Proc::ImplementationList;
using Proc::PolicyDefault;
using PolicyPtr = boost::intrusive_ptr<PolicyDefault>;

const std::string& H264() { return IFormatCodecVideo::CODEC_ID_H264; }

// What a policy holds for the known codec ids, and its reference count.
std::vector<ImplementationList> ContentsOf(const PolicyPtr& policy) {
  std::vector<ImplementationList> contents;
  for (const std::string& codecId : Conf::KnownCodecIds()) {
    contents.push_back(policy->GetImplementationListOrder(codecId));
    contents.push_back(policy->GetCustomImplementationListOrder(codecId));
    const Proc::ImplementationSet disabled = policy->GetDisabledImplementations(codecId);
    contents.emplace_back(disabled.begin(), disabled.end());
  }
  contents.push_back({std::to_string(policy->GetRefCount())});
  return contents;
}

void RegisterFactories() {
  RegisterValueOperation("CreateDecoderPolicy", &PolicyDefault::CreateDecoderPolicy,
                         &FloorCreateDecoderPolicy, ContentsOf);
  RegisterValueOperation("CreateEncoderPolicy", &PolicyDefault::CreateEncoderPolicy,
                         &FloorCreateEncoderPolicy, ContentsOf);
  RegisterValueOperation("CreateMuxerPolicy", &PolicyDefault::CreateMuxerPolicy,
                         &FloorCreateEmptyPolicy, ContentsOf);
  RegisterValueOperation("CreateParserPolicy", &PolicyDefault::CreateParserPolicy,
                         &FloorCreateEmptyPolicy, ContentsOf);
}

void RegisterQueries() {
  const PolicyTables decoder = DecoderPolicyTables();
  const PolicyPtr decoderPolicy = MakePolicy(decoder);
  RegisterValueOperation(
      "GetImplementationListOrder",
      [decoderPolicy] { return decoderPolicy->GetImplementationListOrder(H264()); },
      [decoder] { return FloorGetImplementationListOrder(decoder, H264()); },
      [](const ImplementationList& order) { return order; });

  RegisterListOperation(
      "SortImplementationList", DecoderH264Candidates(),
      [decoderPolicy](ImplementationList& list) {
        decoderPolicy->SortImplementationList(H264(), list);
      },
      [decoder](ImplementationList& list) { FloorSortImplementationList(decoder, H264(), list); });

  PolicyTables withDisabled = decoder;
  withDisabled.disabled[H264()].insert(IFormatCodecVideo::DECODER_CUDA_H264_IMPL);
  const PolicyPtr withDisabledPolicy = MakePolicy(withDisabled);
  RegisterListOperation(
      "FilterDisabledImplementations/disabled", SortedDecoderH264Candidates(),
      [withDisabledPolicy](ImplementationList& list) {
        withDisabledPolicy->FilterDisabledImplementations(H264(), list);
      },
      [withDisabled](ImplementationList& list) {
        FloorFilterDisabledImplementations(withDisabled, H264(), list);
      });

  PolicyTables withExclusive = decoder;
  withExclusive.exclusive[H264()] = IFormatCodecVideo::DECODER_IM_SW_H264_IMPL;
  const PolicyPtr withExclusivePolicy = MakePolicy(withExclusive);
  RegisterListOperation(
      "FilterDisabledImplementations/exclusive", SortedDecoderH264Candidates(),
      [withExclusivePolicy](ImplementationList& list) {
        withExclusivePolicy->FilterDisabledImplementations(H264(), list);
      },
      [withExclusive](ImplementationList& list) {
        FloorFilterDisabledImplementations(withExclusive, H264(), list);
      });

  const PolicyPtr encoderPolicy = PolicyDefault::CreateEncoderPolicy();
  const Core::Property settings = MultiPassSettings();
  RegisterListOperation(
      "FilterImplementationsByEncoderSettings/multipass", EncoderH264Candidates(),
      [encoderPolicy, settings](ImplementationList& list) {
        encoderPolicy->FilterImplementationsByEncoderSettings(H264(), list, settings);
      },
      [settings](ImplementationList& list) {
        FloorFilterImplementationsByEncoderSettings(H264(), list, settings);
      });
}

// What a round trip gives: the bytes written and the policy read from them.
struct RoundTrip {
  boost::intrusive_ptr<Core::MemoryDataOutput> written;
  PolicyPtr restored;
};

std::vector<ImplementationList> ContentsOf(const RoundTrip& roundTrip) {
  std::vector<ImplementationList> contents = ContentsOf(roundTrip.restored);
  contents.push_back({roundTrip.written->Data()});
  return contents;
}

void RegisterPersistence() {
  const PolicyTables saved = SavedDecoderPolicyTables();
  const PolicyPtr savedPolicy = MakePolicy(saved);
  RegisterValueOperation(
      "Serialize+Deserialize",
      [savedPolicy] {
        RoundTrip roundTrip{new Core::MemoryDataOutput, new PolicyDefault};
        savedPolicy->Serialize(roundTrip.written);
        roundTrip.restored->Deserialize(boost::intrusive_ptr<Core::IDataInput>(
            new Core::MemoryDataInput(roundTrip.written->Data())));
        return roundTrip;
      },
      [saved] {
        RoundTrip roundTrip{new Core::MemoryDataOutput, new PolicyDefault};
        FloorSerialize(saved, roundTrip.written);
        FloorDeserialize(*roundTrip.restored,
                         boost::intrusive_ptr<Core::IDataInput>(
                             new Core::MemoryDataInput(roundTrip.written->Data())));
        return roundTrip;
      },
      [](const RoundTrip& roundTrip) { return ContentsOf(roundTrip); });
}

// Create a decoder policy, disable the CUDA H.264 decoder, sort and filter
// the candidates CUDA, FFmpeg, IM software. The floor keeps its tables in a
// plain heap object.
void RegisterOneRequest() {
  RegisterListOperation(
      "OneRequest", OneRequestCandidates(),
      [](ImplementationList& list) {
        const PolicyPtr policy = PolicyDefault::CreateDecoderPolicy();
        policy->SetImplementationDisabled(H264(), IFormatCodecVideo::DECODER_CUDA_H264_IMPL, true);
        policy->SortImplementationList(H264(), list);
        policy->FilterDisabledImplementations(H264(), list);
      },
      [](ImplementationList& list) {
        const auto tables = std::make_unique<PolicyTables>();
        tables->defaultOrders = FloorDecoderOrders();
        tables->disabled[H264()].insert(IFormatCodecVideo::DECODER_CUDA_H264_IMPL);
        FloorSortImplementationList(*tables, H264(), list);
        FloorFilterDisabledImplementations(*tables, H264(), list);
      });
}

// The list sizes of the growth runs. The sort beside its keyed reference
// goes further, to lists longer than any host is likely to pass, to show
// where the prescribed comparator starts to matter; beside its floor, each
// of those calls would take seconds twice over.
constexpr std::size_t kGrowthSizes[] = {4, 16, 64, 256, 1024};
constexpr std::size_t kKeyedSortSizes[] = {4, 16, 64, 256, 1024, 10000};

std::string SizeSuffix(std::size_t size) { return "/names:" + std::to_string(size); }

void RegisterSortGrowth(const std::string& name, std::size_t size,
                        void (*reference)(const PolicyTables&, const std::string&,
                                          ImplementationList&)) {
  const SortCase sortCase = SortGrowthCase(size);
  const PolicyPtr sortPolicy = MakePolicy(sortCase.tables);
  const PolicyTables sortTables = sortCase.tables;
  RegisterListOperation(
      name + SizeSuffix(size), sortCase.list,
      [sortPolicy](ImplementationList& list) { sortPolicy->SortImplementationList(H264(), list); },
      [sortTables, reference](ImplementationList& list) { reference(sortTables, H264(), list); });
}

void RegisterGrowth() {
  for (const std::size_t size : kGrowthSizes) {
    RegisterSortGrowth("SortImplementationList", size, &FloorSortImplementationList);

    const FilterCase filterCase = FilterGrowthCase(size);
    const PolicyPtr filterPolicy = MakePolicy(filterCase.tables);
    const PolicyTables filterTables = filterCase.tables;
    RegisterListOperation(
        "FilterDisabledImplementations" + SizeSuffix(size), filterCase.list,
        [filterPolicy](ImplementationList& list) {
          filterPolicy->FilterDisabledImplementations(H264(), list);
        },
        [filterTables](ImplementationList& list) {
          FloorFilterDisabledImplementations(filterTables, H264(), list);
        });
  }
  for (const std::size_t size : kKeyedSortSizes) {
    RegisterSortGrowth("SortImplementationList/keyed-reference", size,
                       &KeyedSortImplementationList);
  }
}

}  // namespace
}  // namespace Bench
}  // namespace Zeltra

int main(int argc, char** argv) {
  const bool checkOnly = argc == 2 && std::string(argv[1]) == "--check-floors";
  if (!checkOnly) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
      return 1;
    }
  }
  Zeltra::Bench::RegisterFactories();
  Zeltra::Bench::RegisterQueries();
  Zeltra::Bench::RegisterPersistence();
  Zeltra::Bench::RegisterOneRequest();
  Zeltra::Bench::RegisterGrowth();
  const Zeltra::Bench::AgreementTally& agreement = Zeltra::Bench::Agreement();
  if (agreement.disagreeing != 0) {
    std::cerr << "zeltra_policy_bench: " << agreement.disagreeing << " of " << agreement.checked
              << " floors disagree with the library\n";
    return 1;
  }
  if (checkOnly) {
    std::cout << "zeltra_policy_bench: all " << agreement.checked
              << " floors give the library's results\n";
    return 0;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

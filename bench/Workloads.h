// The inputs of the benchmarks: the candidate lists, settings and policies a
// host typically has, and the larger generated ones of the growth runs.
#ifndef ZELTRA_BENCH_WORKLOADS_H
#define ZELTRA_BENCH_WORKLOADS_H

#include <cstddef>

#include <core/Property.h>
#include <proc/PolicyTypes.h>

#include "PolicyTables.h"

namespace Zeltra {
namespace Bench {

// The H.264 decoders of the decoder policy's default order, in the host's
// order: the reverse of the policy's (CUDA, IM software, IM hardware, FFmpeg).
Proc::ImplementationList DecoderH264Candidates();

// The same in the decoder policy's order, as a sort leaves them.
Proc::ImplementationList SortedDecoderH264Candidates();

// The candidates of the one request: CUDA, FFmpeg, IM software.
Proc::ImplementationList OneRequestCandidates();

// The H.264 encoders of the encoder policy's default order, in that order.
Proc::ImplementationList EncoderH264Candidates();

// Encoder settings with a few ordinary entries and a two-pass mode.
Core::Property MultiPassSettings();

// The tables of a fresh decoder or encoder policy, read from one that the
// library's factory made.
PolicyTables DecoderPolicyTables();
PolicyTables EncoderPolicyTables();

// A decoder policy as a host saves it: the CUDA H.264 and VC-1 decoders
// disabled and a custom MPEG-2 order.
PolicyTables SavedDecoderPolicyTables();

// `count` distinct names of a typical length, numbered from `first`.
Proc::ImplementationList GeneratedNames(std::size_t count, std::size_t first = 0);

// A sort over `size` names: a custom H.264 order of `size` names, and a list
// of `size` names in shuffled order, a quarter of them not in the order.
struct SortCase {
  PolicyTables tables;
  Proc::ImplementationList list;
};
SortCase SortGrowthCase(std::size_t size);

// A filter over `size` names: every second name disabled, every fourth
// restricted, so that a quarter of the list survives.
struct FilterCase {
  PolicyTables tables;
  Proc::ImplementationList list;
};
FilterCase FilterGrowthCase(std::size_t size);

}  // namespace Bench
}  // namespace Zeltra

#endif  // ZELTRA_BENCH_WORKLOADS_H

// SecondPassPlan: whether the rate control of FFmpeg's own MPEG-family
// encoders (mpeg1video, mpeg2video, mpeg4, h263, ...) can plan a second
// pass at the context's bit rate on the first pass's statistics.
//
//   const std::optional<SecondPassPlan> plan = PlanSecondPass(*context, statsText);
//   if (plan && !plan->Fits()) return RefusalReason(*plan, context->bit_rate);  // do not open
//
// These encoders plan the whole second pass while they open. The budget is
// the bit rate times the duration of the statistics' frames; the plan
// looks for one factor that scales every frame's share (its texture bits
// to the power qcompress) so that the frames' bits at the quantisers that
// follow add up to the budget. It bisects that factor in 40 halving steps
// from 65536. The open fails when
//   - the header and motion bits alone exceed the budget, or
//   - the bits exceed the budget at every step, down to the smallest factor,
//     where every frame is at the coarsest quantiser of its type (lmax, times
//     |i_quant_factor| for I-frames, times b_quant_factor for B-frames) but
//     for the frames that max_qdiff keeps near a finer one, or
//   - the bisection ends more than 1% away from the budget.
// libavcodec 59 (FFmpeg 5.1) then frees its rate-control expression twice
// and the process aborts, so the host plans the pass itself first, as
// libavcodec 59 does: the same steps on the same numbers, from the
// statistics and the context's options. A pass within 0.1% of either
// limit is refused as well, so that a difference in rounding cannot open a
// pass that libavcodec fails.
#ifndef ZELTRA_MEDIA_HOST_SECONDPASSPLAN_H
#define ZELTRA_MEDIA_HOST_SECONDPASSPLAN_H

#include <cstdint>
#include <optional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace Zeltra {
namespace MediaHost {

enum class PlanOutcome {
  kFits,
  kBelowHeaderBits,         // the header and motion bits alone exceed the budget
  kBelowCoarsestQuantiser,  // too many bits even at the coarsest quantisers
  kDoesNotConverge,         // the bisection ends more than 1% from the budget
};

struct SecondPassPlan {
  PlanOutcome m_outcome = PlanOutcome::kFits;
  std::uint64_t m_budgetBits = 0;
  // kBelowHeaderBits: the header and motion bits. Otherwise the frames'
  // bits at the last step of the bisection: near the budget when the plan
  // fits, and with kBelowCoarsestQuantiser the least the pass can plan.
  double m_neededBits = 0;
  // The duration the budget is reckoned over, in seconds.
  double m_seconds = 0;

  bool Fits() const noexcept { return m_outcome == PlanOutcome::kFits; }
  // m_neededBits over the duration, in bit/s.
  double NeededBitRate() const noexcept { return m_seconds > 0 ? m_neededBits / m_seconds : 0; }
};

// The plan of the second pass of `context`, a context configured for that
// pass and not yet opened, on `statistics`, the stats_out text of the first
// pass. Empty when the encoder has another rate control (libx264 and the
// other wrappers), when the context is set up in a way the plan does not
// model (a VBV buffer, a rate-control equation of its own), or when the
// statistics are not in this rate control's form.
std::optional<SecondPassPlan> PlanSecondPass(const AVCodecContext& context,
                                             const std::string& statistics);

// Why a plan that does not fit cannot serve `bitRate` bit/s, in one phrase.
std::string RefusalReason(const SecondPassPlan& plan, std::int64_t bitRate);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_SECONDPASSPLAN_H

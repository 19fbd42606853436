#include "SecondPassPlan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// The equation that turns a frame's statistics into its share of the
// bits, the encoders' default: texture bits (at quantiser 1) to the power
// qcompress.
const char* const kDefaultRateEquation = "tex^qComp";
// The factor's bisection: from this step, halved while above the last.
constexpr double kFirstStep = 256 * 256;
constexpr double kSmallestStep = 0.0000001;
// How far from the budget the bisection may end.
constexpr double kConvergence = 0.01;
// The host's own margin on both limits, for the rounding in which its
// arithmetic may differ from libavcodec's: a pass this close to failing is
// refused too.
constexpr double kSafetyMargin = 0.001;
// The frames the forward pass of the quantiser limits looks back over.
constexpr int kForwardWindow = 300;
constexpr int kPictureTypes = 5;  // AV_PICTURE_TYPE_NONE to AV_PICTURE_TYPE_S

// One frame of the first pass, as the rate control reads it. Frames that
// the statistics do not name keep the values of a skipped P-frame.
struct Frame {
  int m_type = AV_PICTURE_TYPE_P;
  float m_qscale = 2 * FF_QP2LAMBDA;
  int m_intraTexture = 0;
  int m_interTexture = 0;
  int m_motion = 0;
  int m_misc = 0;

  // The frame's bits at quantiser `q` (a lambda).
  double BitsAt(double q) const {
    return m_qscale * static_cast<double>(m_intraTexture + m_interTexture + 1) / q;
  }
  // The quantiser at which the frame takes `bits`.
  double QuantiserFor(double bits) const {
    return m_qscale * static_cast<double>(m_intraTexture + m_interTexture + 1) / bits;
  }
};

// The rate control's settings: the context's fields and the encoder's
// private options.
struct Settings {
  int m_lmin = 0;
  int m_lmax = 0;
  double m_qsquish = 0;
  int m_qmodFrequency = 0;
  double m_qmodAmplitude = 0;
  float m_qcompress = 0;
  float m_iQuantFactor = 0;
  float m_iQuantOffset = 0;
  float m_bQuantFactor = 0;
  float m_bQuantOffset = 0;
  float m_qblur = 0;
  int m_maxQdiff = 0;
};

bool ReadInt(void* options, const char* name, int& value) {
  std::int64_t read = 0;
  if (av_opt_get_int(options, name, 0, &read) < 0) {
    return false;
  }
  value = static_cast<int>(read);
  return true;
}

bool ReadDouble(void* options, const char* name, double& value) {
  return av_opt_get_double(options, name, 0, &value) >= 0;
}

// Whether the encoder's rate-control equation is the default one.
bool UsesDefaultEquation(void* options) {
  std::uint8_t* equation = nullptr;
  if (av_opt_get(options, "rc_eq", 0, &equation) < 0) {
    return false;
  }
  const bool isDefault =
      equation == nullptr || *equation == '\0' ||
      std::string(reinterpret_cast<const char*>(equation)) == kDefaultRateEquation;
  av_free(equation);
  return isDefault;
}

std::optional<Settings> ReadSettings(const AVCodecContext& context) {
  void* options = context.priv_data;
  Settings settings;
  if (options == nullptr || !ReadInt(options, "lmin", settings.m_lmin) ||
      !ReadInt(options, "lmax", settings.m_lmax) ||
      !ReadDouble(options, "qsquish", settings.m_qsquish) ||
      !ReadInt(options, "rc_qmod_freq", settings.m_qmodFrequency) ||
      !ReadDouble(options, "rc_qmod_amp", settings.m_qmodAmplitude) ||
      !UsesDefaultEquation(options) || settings.m_lmin > settings.m_lmax) {
    return std::nullopt;
  }
  // The plan leaves out the VBV buffer and user overrides; the host sets
  // neither.
  if (context.rc_buffer_size != 0 || context.rc_override_count != 0) {
    return std::nullopt;
  }
  settings.m_qcompress = context.qcompress;
  settings.m_iQuantFactor = context.i_quant_factor;
  settings.m_iQuantOffset = context.i_quant_offset;
  settings.m_bQuantFactor = context.b_quant_factor;
  settings.m_bQuantOffset = context.b_quant_offset;
  settings.m_qblur = context.qblur;
  settings.m_maxQdiff = context.max_qdiff;
  return settings;
}

// "in:3 out:1 type:3 q:472 itex:0 ptex:1234 mv:56 misc:78 ...": the value
// after `key:` in `entry`.
std::optional<std::int64_t> Field(const std::string& entry, const std::string& key) {
  const std::string prefix = key + ":";
  std::size_t at = entry.find(prefix);
  while (at != std::string::npos && at > 0 && entry[at - 1] != ' ' && entry[at - 1] != '\n') {
    at = entry.find(prefix, at + 1);
  }
  if (at == std::string::npos) {
    return std::nullopt;
  }
  const char* begin = entry.data() + at + prefix.size();
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(begin, entry.data() + entry.size(), value);
  if (error != std::errc() || end == begin) {
    return std::nullopt;
  }
  return value;
}

// The frames of `statistics`, one per ';'-terminated entry and
// `extraFrames` more at the end, as the rate control sizes its table. Empty
// when an entry is not in the form the rate control writes.
std::optional<std::vector<Frame>> ReadFrames(const std::string& statistics, int extraFrames,
                                             int macroblocks) {
  const auto entries =
      static_cast<std::size_t>(std::count(statistics.begin(), statistics.end(), ';'));
  if (entries == 0 || statistics.front() == ';') {
    return std::nullopt;
  }
  Frame skipped;
  skipped.m_misc = macroblocks + 10;
  std::vector<Frame> frames(entries + static_cast<std::size_t>(extraFrames), skipped);
  std::size_t begin = 0;
  for (std::size_t read = 0; read < entries; ++read) {
    const std::size_t end = statistics.find(';', begin);
    const std::string entry = " " + statistics.substr(begin, end - begin);
    begin = end + 1;
    const auto number = Field(entry, "in");
    const auto type = Field(entry, "type");
    const auto qscale = Field(entry, "q");
    const auto intraTexture = Field(entry, "itex");
    const auto interTexture = Field(entry, "ptex");
    const auto motion = Field(entry, "mv");
    const auto misc = Field(entry, "misc");
    if (!number || !type || !qscale || !intraTexture || !interTexture || !motion || !misc ||
        *number < 0 || static_cast<std::size_t>(*number) >= frames.size() || *type < 0 ||
        *type >= kPictureTypes) {
      return std::nullopt;
    }
    Frame& frame = frames[static_cast<std::size_t>(*number)];
    frame.m_type = static_cast<int>(*type);
    frame.m_qscale = static_cast<float>(*qscale);
    frame.m_intraTexture = static_cast<int>(*intraTexture);
    frame.m_interTexture = static_cast<int>(*interTexture);
    frame.m_motion = static_cast<int>(*motion);
    frame.m_misc = static_cast<int>(*misc);
  }
  return frames;
}

// The planning of the second pass, step by step as the rate control does
// it, with its state carried from one step of the bisection to the next.
class Planner {
 public:
  Planner(const Settings& settings, std::vector<Frame> frames)
      : m_settings(settings),
        m_frames(std::move(frames)),
        m_qscales(m_frames.size()),
        m_blurred(m_frames.size()) {
    m_lastQscaleFor.fill(FF_QP2LAMBDA * 5);
  }

  // The frames' bits when their shares are scaled by `rateFactor`.
  double ExpectedBits(double rateFactor) {
    const int count = static_cast<int>(m_frames.size());
    for (int i = 0; i < count; ++i) {
      m_qscales[Index(i)] = Quantiser(m_frames[Index(i)], rateFactor);
      m_lastQscaleFor[static_cast<std::size_t>(Type(i))] = m_qscales[Index(i)];
    }
    for (int i = std::max(0, count - kForwardWindow); i < count; ++i) {
      m_qscales[Index(i)] = DiffLimited(m_frames[Index(i)], m_qscales[Index(i)]);
    }
    for (int i = count - 1; i >= 0; --i) {
      m_qscales[Index(i)] = DiffLimited(m_frames[Index(i)], m_qscales[Index(i)]);
    }
    Blur();
    double expected = 0;
    for (int i = 0; i < count; ++i) {
      const Frame& frame = m_frames[Index(i)];
      // The rate control keeps the planned quantiser as a float.
      const auto planned = static_cast<float>(Clamped(frame, m_blurred[Index(i)], i));
      expected += frame.BitsAt(planned) + frame.m_motion + frame.m_misc;
    }
    return expected;
  }

  std::uint64_t HeaderBits() const {
    std::uint64_t bits = 0;
    for (const Frame& frame : m_frames) {
      bits += static_cast<std::uint64_t>(frame.m_motion + frame.m_misc);
    }
    return bits;
  }

  std::size_t FrameCount() const noexcept { return m_frames.size(); }

 private:
  static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
  int Type(int i) const { return m_frames[Index(i)].m_type; }

  // The frame's quantiser from its share of the bits.
  double Quantiser(const Frame& frame, double rateFactor) const {
    const double texture =
        (frame.m_intraTexture + frame.m_interTexture) * static_cast<double>(frame.m_qscale);
    double bits = std::pow(texture, static_cast<double>(m_settings.m_qcompress)) * rateFactor;
    bits = std::max(bits, 0.0) + 1.0;
    double q = frame.QuantiserFor(bits);
    if (frame.m_type == AV_PICTURE_TYPE_I && m_settings.m_iQuantFactor < 0.0) {
      q = -q * m_settings.m_iQuantFactor + m_settings.m_iQuantOffset;
    } else if (frame.m_type == AV_PICTURE_TYPE_B && m_settings.m_bQuantFactor < 0.0) {
      q = -q * m_settings.m_bQuantFactor + m_settings.m_bQuantOffset;
    }
    return std::max(q, 1.0);
  }

  // I- and B-frames follow the P-frames' quantiser; each type's quantiser
  // moves by at most max_qdiff from the one before.
  double DiffLimited(const Frame& frame, double q) {
    const int type = frame.m_type;
    const double lastP = m_lastQscaleFor[AV_PICTURE_TYPE_P];
    const double lastNonB = m_lastQscaleFor[static_cast<std::size_t>(m_lastNonBType)];
    if (type == AV_PICTURE_TYPE_I &&
        (m_settings.m_iQuantFactor > 0.0 || m_lastNonBType == AV_PICTURE_TYPE_P)) {
      q = lastP * std::fabs(m_settings.m_iQuantFactor) + m_settings.m_iQuantOffset;
    } else if (type == AV_PICTURE_TYPE_B && m_settings.m_bQuantFactor > 0.0) {
      q = lastNonB * m_settings.m_bQuantFactor + m_settings.m_bQuantOffset;
    }
    q = std::max(q, 1.0);
    if (m_lastNonBType == type || type != AV_PICTURE_TYPE_I) {
      const double last = m_lastQscaleFor[static_cast<std::size_t>(type)];
      const int maxDiff = FF_QP2LAMBDA * m_settings.m_maxQdiff;
      if (q > last + maxDiff) {
        q = last + maxDiff;
      } else if (q < last - maxDiff) {
        q = last - maxDiff;
      }
    }
    m_lastQscaleFor[static_cast<std::size_t>(type)] = q;
    if (type != AV_PICTURE_TYPE_B) {
      m_lastNonBType = type;
    }
    return q;
  }

  // A Gaussian over the neighbours of the same type.
  void Blur() {
    const float qblur = m_settings.m_qblur;
    const int filterSize = static_cast<int>(qblur * 4) | 1;
    const int count = static_cast<int>(m_frames.size());
    for (int i = 0; i < count; ++i) {
      double q = 0.0;
      double sum = 0.0;
      for (int j = 0; j < filterSize; ++j) {
        const int index = i + j - filterSize / 2;
        if (index < 0 || index >= count || m_frames[Index(index)].m_type != Type(i)) {
          continue;
        }
        const double d = index - i;
        const double coefficient = qblur == 0 ? 1.0 : std::exp(-d * d / (qblur * qblur));
        q += m_qscales[Index(index)] * coefficient;
        sum += coefficient;
      }
      m_blurred[Index(i)] = q / sum;
    }
  }

  // The range of the frame type's quantiser.
  void Range(int type, int& qmin, int& qmax) const {
    qmin = m_settings.m_lmin;
    qmax = m_settings.m_lmax;
    if (type == AV_PICTURE_TYPE_B) {
      qmin = Scaled(qmin, m_settings.m_bQuantFactor, m_settings.m_bQuantOffset);
      qmax = Scaled(qmax, m_settings.m_bQuantFactor, m_settings.m_bQuantOffset);
    } else if (type == AV_PICTURE_TYPE_I) {
      qmin = Scaled(qmin, m_settings.m_iQuantFactor, m_settings.m_iQuantOffset);
      qmax = Scaled(qmax, m_settings.m_iQuantFactor, m_settings.m_iQuantOffset);
    }
    qmin = std::clamp(qmin, 1, FF_LAMBDA_MAX);
    qmax = std::clamp(qmax, 1, FF_LAMBDA_MAX);
    qmax = std::max(qmax, qmin);
  }

  // A limit of the P-frames' range carried over to another type, in the
  // rate control's float arithmetic and rounded as it rounds: half up,
  // then toward zero.
  static int Scaled(int limit, float factor, float offset) {
    const float scaled = static_cast<float>(limit) * std::fabs(factor) + offset;
    return static_cast<int>(std::trunc(static_cast<double>(scaled) + 0.5));
  }

  // The quantiser brought into the type's range: clipped, or squeezed by a
  // smooth curve when qsquish is set.
  double Clamped(const Frame& frame, double q, int number) const {
    int qmin = 0;
    int qmax = 0;
    Range(frame.m_type, qmin, qmax);
    if (m_settings.m_qmodFrequency != 0 && number % m_settings.m_qmodFrequency == 0 &&
        frame.m_type == AV_PICTURE_TYPE_P) {
      q *= m_settings.m_qmodAmplitude;
    }
    if (m_settings.m_qsquish == 0.0 || qmin == qmax) {
      return std::clamp(q, static_cast<double>(qmin), static_cast<double>(qmax));
    }
    const double low = std::log(qmin);
    const double high = std::log(qmax);
    double squeezed = (std::log(q) - low) / (high - low) - 0.5;
    squeezed = 1.0 / (1.0 + std::exp(-4.0 * squeezed));
    return std::exp(squeezed * (high - low) + low);
  }

  Settings m_settings;
  std::vector<Frame> m_frames;
  std::vector<double> m_qscales;
  std::vector<double> m_blurred;
  std::array<double, kPictureTypes> m_lastQscaleFor{};
  int m_lastNonBType = AV_PICTURE_TYPE_NONE;
};

std::string Kbits(double bitRate) {
  return std::to_string(static_cast<std::int64_t>(std::ceil(bitRate / 1000))) + " kbit/s";
}

}  // namespace

std::optional<SecondPassPlan> PlanSecondPass(const AVCodecContext& context,
                                             const std::string& statistics) {
  if (context.codec == nullptr || context.codec->wrapper_name != nullptr) {
    return std::nullopt;
  }
  const std::optional<Settings> settings = ReadSettings(context);
  if (!settings) {
    return std::nullopt;
  }
  const int macroblocks = ((context.width + 15) / 16) * ((context.height + 15) / 16);
  std::optional<std::vector<Frame>> frames =
      ReadFrames(statistics, std::max(context.max_b_frames, 0), macroblocks);
  if (!frames) {
    return std::nullopt;
  }
  Planner planner(*settings, std::move(*frames));
  const double framesPerSecond =
      1.0 / av_q2d(context.time_base) / std::max(context.ticks_per_frame, 1);

  SecondPassPlan plan;
  plan.m_seconds = static_cast<double>(planner.FrameCount()) / framesPerSecond;
  plan.m_budgetBits =
      static_cast<std::uint64_t>(static_cast<double>(context.bit_rate) *
                                 static_cast<double>(planner.FrameCount()) / framesPerSecond);
  const std::uint64_t headerBits = planner.HeaderBits();
  if (plan.m_budgetBits < headerBits) {
    plan.m_outcome = PlanOutcome::kBelowHeaderBits;
    plan.m_neededBits = static_cast<double>(headerBits);
    return plan;
  }

  const auto budget = static_cast<double>(plan.m_budgetBits);
  double rateFactor = 0;
  double expected = 0;
  int tooBig = 0;
  int steps = 0;
  double lastStep = kFirstStep;
  for (double step = kFirstStep; step > kSmallestStep; step *= 0.5) {
    lastStep = step;
    rateFactor += step;
    expected = planner.ExpectedBits(rateFactor);
    ++steps;
    if (expected > budget) {
      rateFactor -= step;
      ++tooBig;
    }
  }
  plan.m_neededBits = expected;
  if (tooBig == steps) {
    plan.m_outcome = PlanOutcome::kBelowCoarsestQuantiser;
  } else if (tooBig > 0 && std::fabs(expected / budget - 1.0) > kConvergence - kSafetyMargin) {
    plan.m_outcome = PlanOutcome::kDoesNotConverge;
  } else {
    // The least the pass can plan, as in the bisection's last step when
    // every step is too big.
    const double least = planner.ExpectedBits(lastStep);
    if (least > budget * (1.0 - kSafetyMargin)) {
      plan.m_outcome = PlanOutcome::kBelowCoarsestQuantiser;
      plan.m_neededBits = least;
    }
  }
  return plan;
}

std::string RefusalReason(const SecondPassPlan& plan, std::int64_t bitRate) {
  std::string target = "pass 2 cannot keep to " + Kbits(static_cast<double>(bitRate));
  switch (plan.m_outcome) {
    case PlanOutcome::kFits:
      return {};
    case PlanOutcome::kBelowHeaderBits:
      return target + ": the headers and motion vectors of pass 1 alone need " +
             Kbits(plan.NeededBitRate());
    case PlanOutcome::kBelowCoarsestQuantiser:
      return target + ": even at the coarsest quantisers the frames of pass 1 need " +
             Kbits(plan.NeededBitRate());
    case PlanOutcome::kDoesNotConverge:
      return target + ": the rate control's plan does not converge";
  }
  return target;
}

}  // namespace MediaHost
}  // namespace Zeltra

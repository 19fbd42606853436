#include "JobLog.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace Zeltra {
namespace MediaHost {

bool RunReport::Succeeded() const {
  return m_error.empty() && std::all_of(m_jobs.begin(), m_jobs.end(),
                                        [](const Job& job) { return job.m_error.empty(); });
}

std::string Fixed(double value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

std::string CountAttempts(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " attempt" : " attempts");
}

const char* DescribeOutcome(AttemptOutcome outcome, CodecKind kind) noexcept {
  switch (outcome) {
    case AttemptOutcome::kServed:
      return "opened and served";
    case AttemptOutcome::kFailedToOpen:
      return "failed to open";
    case AttemptOutcome::kFailedBeforeFirstOutput:
      return kind == CodecKind::kDecoder ? "failed before the first frame"
                                         : "failed before the first packet";
    case AttemptOutcome::kFailedAfterFirstOutput:
      return "served, then failed";
  }
  return "unknown";
}

const char* OutcomeKey(AttemptOutcome outcome, CodecKind kind) noexcept {
  switch (outcome) {
    case AttemptOutcome::kServed:
      return "served";
    case AttemptOutcome::kFailedToOpen:
      return "failed_to_open";
    case AttemptOutcome::kFailedBeforeFirstOutput:
      return kind == CodecKind::kDecoder ? "failed_before_first_frame"
                                         : "failed_before_first_packet";
    case AttemptOutcome::kFailedAfterFirstOutput:
      return "served_then_failed";
  }
  return "unknown";
}

}  // namespace MediaHost
}  // namespace Zeltra

#include "CommandReports.h"

#include <algorithm>

namespace Zeltra {
namespace MediaHost {
namespace {

bool Succeeded(const std::optional<Job>& job) { return !job || job->m_error.empty(); }

}  // namespace

bool DecodeReport::Succeeded() const {
  return m_run.m_error.empty() && std::all_of(m_inputs.begin(), m_inputs.end(),
                                              [](const Job& job) { return job.m_error.empty(); });
}

bool EncodeReport::Succeeded() const {
  return m_run.m_error.empty() && MediaHost::Succeeded(m_output);
}

bool TranscodeReport::Succeeded() const {
  return m_run.m_error.empty() && MediaHost::Succeeded(m_decode) && MediaHost::Succeeded(m_encode);
}

}  // namespace MediaHost
}  // namespace Zeltra

#include "Progress.h"

#include "DisplayName.h"

#include <cstdio>

#include <unistd.h>

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr double kFirstShowMs = 500;
constexpr double kShowEveryMs = 200;

}  // namespace

Progress::Progress(const std::string& label, std::int64_t expectedFrames)
    : m_label(Tools::EscapeControlCharacters(label)),
      m_expected(expectedFrames),
      m_enabled(::isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
  if (m_shown) {
    std::fputs("\r\033[K", stderr);
  }
}

void Progress::Update(std::int64_t frames) {
  if (!m_enabled) {
    return;
  }
  const double elapsedMs = m_watch.ElapsedMs();
  if (elapsedMs < kFirstShowMs || elapsedMs - m_lastShownMs < kShowEveryMs) {
    return;
  }
  m_lastShownMs = elapsedMs;
  m_shown = true;
  const double perSecond = static_cast<double>(frames) * 1000.0 / elapsedMs;
  std::fprintf(stderr, "\r\033[K%s: %lld frames, %.0f frames/s", m_label.c_str(),
               static_cast<long long>(frames), perSecond);
  if (m_expected > 0 && frames <= m_expected && perSecond > 0) {
    std::fprintf(stderr, ", %.0f%%, %.0f s left",
                 100.0 * static_cast<double>(frames) / static_cast<double>(m_expected),
                 static_cast<double>(m_expected - frames) / perSecond);
  }
}

}  // namespace MediaHost
}  // namespace Zeltra

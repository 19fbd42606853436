#include "Progress.h"

#include <cstdio>
#include <utility>

#include <unistd.h>

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr double kFirstShowMs = 500;
constexpr double kShowEveryMs = 200;

}  // namespace

Progress::Progress(std::string label)
    : m_label(std::move(label)), m_enabled(::isatty(STDERR_FILENO) == 1) {}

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
  std::fprintf(stderr, "\r\033[K%s: %lld frames, %.0f frames/s", m_label.c_str(),
               static_cast<long long>(frames), static_cast<double>(frames) * 1000.0 / elapsedMs);
}

}  // namespace MediaHost
}  // namespace Zeltra

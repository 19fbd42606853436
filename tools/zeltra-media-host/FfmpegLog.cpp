#include "FfmpegLog.h"

#include "FfmpegHandles.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <new>
#include <numeric>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace Zeltra {
namespace MediaHost {

namespace {

std::mutex gMutex;
LogCapture* gCapture = nullptr;  // guarded by gMutex
bool gVerbose = false;

// The `opaque` of the codec context that logged with `context`, or null
// when it is not a codec context: av_log's context begins with its class.
const void* MarkOf(const void* context) noexcept {
  if (context == nullptr || *static_cast<const AVClass* const*>(context) != avcodec_get_class()) {
    return nullptr;
  }
  return static_cast<const AVCodecContext*>(context)->opaque;
}

void Callback(void* context, int level, const char* format, va_list arguments) {
  FfmpegLogLine line{};
  if (!FormatErrorLine(context, level, format, arguments, gVerbose, line)) {
    return;
  }
  // An exception must not unwind into FFmpeg's C code: without memory the
  // message goes uncounted.
  try {
    std::string text(line.data());
    const bool lineEnds = !text.empty() && text.back() == '\n';
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
      text.pop_back();
    }
    CaptureMarkedMessage(context, MarkOf(context), text, lineEnds);
  } catch (const std::bad_alloc&) {
  }
}

// The size in a message that refuses a picture for its number of pixels:
// libavutil's "Picture size 1920x1080 exceeds specified max pixel count
// 100000, ..." and dav1d's "Frame size 640x480 exceeds limit 100000".
LogCapture::PictureSize OversizedIn(const std::string& line) {
  static constexpr std::array<const char*, 2> kForms = {
      "Picture size %ux%u exceeds specified max pixel count %c",
      "Frame size %ux%u exceeds limit %c"};
  for (const char* form : kForms) {
    LogCapture::PictureSize size;
    char next = 0;
    if (std::sscanf(line.c_str(), form, &size.m_width, &size.m_height, &next) == 3) {
      return size;
    }
  }
  return {};
}

}  // namespace

bool FormatErrorLine(void* context, int level, const char* format, va_list arguments, bool verbose,
                     FfmpegLogLine& line) noexcept {
  if (verbose) {
    va_list copy;
    va_copy(copy, arguments);
    av_log_default_callback(context, level, format, copy);
    va_end(copy);
  }
  if (level > AV_LOG_ERROR) {
    return false;
  }
  int prefix = 0;  // no "[h264 @ 0x...]" before the message
  return av_log_format_line2(context, level, format, arguments, line.data(),
                             static_cast<int>(line.size()), &prefix) >= 0;
}

void CaptureMessage(const void* source, const std::string& line, bool lineEnds) {
  CaptureMarkedMessage(source, nullptr, line, lineEnds);
}

bool LogCapture::Takes(const void* source, const void* mark) const noexcept {
  if (m_marked) {
    return mark != nullptr && mark == m_mark;
  }
  return m_source == nullptr || m_source == source;
}

void CaptureMarkedMessage(const void* source, const void* mark, const std::string& line,
                          bool lineEnds) {
  const std::lock_guard<std::mutex> lock(gMutex);
  LogCapture* capture = gCapture;
  while (capture != nullptr && !capture->Takes(source, mark)) {
    capture = capture->m_previous;
  }
  if (capture == nullptr) {
    return;
  }
  if (!capture->m_inLine) {
    ++capture->m_errors;
    if (capture->m_oversized.m_width == 0) {
      capture->m_oversized = OversizedIn(line);
    }
    if (!line.empty() && capture->m_messages.size() < LogCapture::kKeptMessages &&
        std::find(capture->m_messages.begin(), capture->m_messages.end(), line) ==
            capture->m_messages.end()) {
      capture->m_messages.push_back(line);
    }
  }
  capture->m_inLine = !lineEnds;
}

void InstallFfmpegLog(bool verbose) {
  gVerbose = verbose;
  av_log_set_level(verbose ? AV_LOG_INFO : AV_LOG_QUIET);
  av_log_set_callback(Callback);
}

LogCapture::LogCapture(const void* source) : m_source(source) {
  const std::lock_guard<std::mutex> lock(gMutex);
  m_previous = gCapture;
  gCapture = this;
}

LogCapture::LogCapture(Marked /*marked*/) : LogCapture(nullptr) { m_marked = true; }

LogCapture::~LogCapture() {
  const std::lock_guard<std::mutex> lock(gMutex);
  // Captures end in the order they began, except a marked one, which lives
  // beside the capture it was made after.
  LogCapture** link = &gCapture;
  while (*link != nullptr && *link != this) {
    link = &(*link)->m_previous;
  }
  if (*link == this) {
    *link = m_previous;
  }
}

void LogCapture::SetMark(const void* mark) {
  const std::lock_guard<std::mutex> lock(gMutex);
  m_mark = mark;
}

void LogCapture::Absorb(LogCapture& marked) {
  const std::lock_guard<std::mutex> lock(gMutex);
  m_errors += marked.m_errors;
  for (std::string& message : marked.m_messages) {
    if (m_messages.size() < kKeptMessages &&
        std::find(m_messages.begin(), m_messages.end(), message) == m_messages.end()) {
      m_messages.push_back(std::move(message));
    }
  }
  if (m_oversized.m_width == 0) {
    m_oversized = marked.m_oversized;
  }
  marked.ResetLocked();
  marked.m_mark = nullptr;
}

std::int64_t LogCapture::ErrorCount() const {
  const std::lock_guard<std::mutex> lock(gMutex);
  return m_errors;
}

std::vector<std::string> LogCapture::Messages() const {
  const std::lock_guard<std::mutex> lock(gMutex);
  return m_messages;
}

std::string LogCapture::Reason() const {
  const std::vector<std::string> messages = Messages();
  if (messages.empty()) {
    return {};
  }
  return std::accumulate(std::next(messages.begin()), messages.end(), messages.front(),
                         [](std::string joined, const std::string& message) {
                           return std::move(joined) + "; " + message;
                         });
}

void LogCapture::Reset() {
  const std::lock_guard<std::mutex> lock(gMutex);
  ResetLocked();
}

void LogCapture::ResetLocked() noexcept {
  m_errors = 0;
  m_inLine = false;
  m_messages.clear();
  m_oversized = {};
}

LogCapture::PictureSize LogCapture::OversizedPicture() const {
  const std::lock_guard<std::mutex> lock(gMutex);
  return m_oversized;
}

std::string FailureReason(int code, const LogCapture& capture) {
  const std::string logged = capture.Reason();
  return AvErrorText(code) + (logged.empty() ? std::string() : " (" + logged + ")");
}

}  // namespace MediaHost
}  // namespace Zeltra

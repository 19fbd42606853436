// FFmpeg's log, taken in by the host: while a LogCapture lives, every message
// that libavcodec or libavformat logs at error level is counted and the
// first few are kept, so that a failed attempt can give FFmpeg's own reason
// ("Cannot load libnvcuvid.so.1") beside the error code's text, and a
// decode can tell how many decoding errors libavcodec reported.
//
//   InstallFfmpegLog(verbose);     // once, before FFmpeg is used
//   LogCapture capture;            // collects from here ...
//   avcodec_open2(...);
//   reason += capture.Reason();    // ... "Cannot load libnvcuvid.so.1"
//
// A picture that a decoder refused for being larger than its limit of
// pixels (libavutil's check of max_pixels, dav1d's frame size limit) is
// recognised among the messages, so that the decode can fail for that reason
// rather than count it as damage.
//
// With `verbose` every message also goes to standard error as FFmpeg would
// print it. Messages come from FFmpeg's own threads too; the capture is
// guarded. One capture is active at a time: a new one replaces the one
// before until it ends. A capture for one source (a muxer's context) takes
// only that source's messages and leaves the others to the one before it,
// so that a muxer's complaint is never counted as a decoder's. A marked
// capture takes only the messages of the codec contexts whose `opaque` is
// its mark, logged from any thread (FFmpeg's own threads log with copies of
// the context, which keep its `opaque`): a decoder opened beside another
// then has a count of its own.
#ifndef ZELTRA_MEDIA_HOST_FFMPEGLOG_H
#define ZELTRA_MEDIA_HOST_FFMPEGLOG_H

#include <array>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace Zeltra {
namespace MediaHost {

void InstallFfmpegLog(bool verbose);

// The longest line of FFmpeg's log that is kept, its end included.
constexpr std::size_t kLongestFfmpegLogLine = 1024;
using FfmpegLogLine = std::array<char, kLongestFfmpegLogLine>;

// The part of a log callback that the host's and a worker's share: echoes
// the message to standard error as FFmpeg would print it when `verbose`,
// then formats it into `line` without its "[h264 @ 0x...]" prefix. False
// when the message is below error level or cannot be formatted.
bool FormatErrorLine(void* context, int level, const char* format, va_list arguments, bool verbose,
                     FfmpegLogLine& line) noexcept;

class LogCapture {
 public:
  // The messages kept, at most; later ones are only counted.
  static constexpr std::size_t kKeptMessages = 4;

  LogCapture() : LogCapture(nullptr) {}
  // Takes only the messages logged with `source` (an FFmpeg context) when
  // it is not null.
  explicit LogCapture(const void* source);
  // A marked capture, that takes nothing until SetMark().
  struct Marked {};
  explicit LogCapture(Marked /*marked*/);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Error-level messages since the capture began (or since Reset()).
  std::int64_t ErrorCount() const;
  // The first messages, without their line ends, each once.
  std::vector<std::string> Messages() const;
  // The messages joined by "; ", or empty.
  std::string Reason() const;
  // Forgets what was collected.
  void Reset();

  // A marked capture takes the messages of the codec contexts whose
  // `opaque` is `mark` from now on; none when it is null.
  void SetMark(const void* mark);
  // Adds what `marked` collected to what this one did; `marked` forgets it
  // and takes nothing more, so that the messages it took come here from
  // now on (when this one is the capture before it).
  void Absorb(LogCapture& marked);

  // The size of the first picture refused for its number of pixels since
  // the capture began (or since Reset()); 0x0 when none was.
  struct PictureSize {
    unsigned m_width = 0;
    unsigned m_height = 0;
  };
  PictureSize OversizedPicture() const;

 private:
  friend void CaptureMarkedMessage(const void* source, const void* mark, const std::string& line,
                                   bool lineEnds);

  // Whether a message logged with `source`, of a codec context whose
  // `opaque` is `mark` (or null), is this capture's.
  bool Takes(const void* source, const void* mark) const noexcept;
  void ResetLocked() noexcept;

  const void* m_source;
  bool m_marked = false;
  const void* m_mark = nullptr;
  LogCapture* m_previous;
  std::int64_t m_errors = 0;
  bool m_inLine = false;  // the last message did not end its line
  PictureSize m_oversized;
  std::vector<std::string> m_messages;
};

// Takes one error-level line of FFmpeg's log from elsewhere (a worker
// process) as if FFmpeg had logged it here with `source`; `lineEnds` when the
// line is whole.
void CaptureMessage(const void* source, const std::string& line, bool lineEnds);
// The same, for a message of a codec context whose `opaque` is `mark`.
void CaptureMarkedMessage(const void* source, const void* mark, const std::string& line,
                          bool lineEnds);

// FFmpeg's text for the error `code`, followed by what FFmpeg logged at
// error level in `capture`: "Operation not permitted (Cannot load
// libnvcuvid.so.1)".
std::string FailureReason(int code, const LogCapture& capture);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_FFMPEGLOG_H

// FFmpeg's log as the host takes it in: a capture for one source (the
// muxer's context) takes only that source's error messages, and leaves
// every other message to the capture before it, so that a muxer's
// complaint is not counted among a decoder's errors.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/version.h>
}

#include "FfmpegLog.h"

namespace Zeltra {
namespace MediaHost {
namespace {

// A context as FFmpeg logs with: its first member points to its class.
struct Context {
  const AVClass* m_class;
};

AVClass TestClass() {
  AVClass result{};
  result.class_name = "test";
  result.item_name = av_default_item_name;
  result.version = LIBAVUTIL_VERSION_INT;
  return result;
}
const AVClass kClass = TestClass();

TEST(LogCapture, ACaptureForOneSourceTakesOnlyItsMessages) {
  InstallFfmpegLog(false);
  Context muxer{&kClass};
  Context decoder{&kClass};
  LogCapture everything;
  {
    LogCapture muxers(&muxer);
    av_log(&muxer, AV_LOG_ERROR, "the muxer refused a packet\n");
    av_log(&decoder, AV_LOG_ERROR, "the decoder refused a packet\n");
    av_log(&muxer, AV_LOG_WARNING, "only a warning\n");
    {
      LogCapture inner;  // an unfiltered one on top takes what comes
      av_log(&muxer, AV_LOG_ERROR, "taken by the inner one\n");
      EXPECT_EQ(inner.ErrorCount(), 1);
    }
    EXPECT_EQ(muxers.ErrorCount(), 1);
    EXPECT_EQ(muxers.Reason(), "the muxer refused a packet");
  }
  EXPECT_EQ(everything.ErrorCount(), 1);
  EXPECT_EQ(everything.Reason(), "the decoder refused a packet");
  av_log(&muxer, AV_LOG_ERROR, "after the muxer's capture ended\n");
  EXPECT_EQ(everything.ErrorCount(), 2);
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

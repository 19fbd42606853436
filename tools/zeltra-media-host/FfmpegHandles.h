// Owning handles for FFmpeg's objects: each one a std::unique_ptr whose
// deleter is the object's own free function, so that every object is
// released on every path, also when an exception leaves the scope.
//
//   CodecContextPtr context(avcodec_alloc_context3(codec));
//   if (!context) throw std::bad_alloc();
//   // avcodec_free_context runs when `context` goes.
//
// AvErrorText turns one of FFmpeg's negative return codes into its message.
#ifndef ZELTRA_MEDIA_HOST_FFMPEGHANDLES_H
#define ZELTRA_MEDIA_HOST_FFMPEGHANDLES_H

#include <memory>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace Zeltra {
namespace MediaHost {

// A failure that ends the work on one file: its message is one line that
// names the file and what failed, such as "clip.mp4: no video stream".
struct MediaError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct InputFormatCloser {
  void operator()(AVFormatContext* context) const noexcept { avformat_close_input(&context); }
};
struct OutputFormatFreer {
  void operator()(AVFormatContext* context) const noexcept { avformat_free_context(context); }
};
// libavcodec leaves an encoder's stats_in to its user: set it with av_strdup
// and it goes with the context.
struct CodecContextFreer {
  void operator()(AVCodecContext* context) const noexcept {
    av_freep(&context->stats_in);
    avcodec_free_context(&context);
  }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const noexcept { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const noexcept { av_frame_free(&frame); }
};
// The buffer of an I/O context may have been replaced by libavformat; the
// context's own field names the one to free.
struct IoContextFreer {
  void operator()(AVIOContext* context) const noexcept {
    av_freep(&context->buffer);
    avio_context_free(&context);
  }
};
struct DictionaryFreer {
  void operator()(AVDictionary* dictionary) const noexcept { av_dict_free(&dictionary); }
};
// The pool goes when the last of its buffers has come back.
struct BufferPoolFreer {
  void operator()(AVBufferPool* pool) const noexcept { av_buffer_pool_uninit(&pool); }
};

using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatCloser>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatFreer>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextFreer>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryFreer>;
using BufferPoolPtr = std::unique_ptr<AVBufferPool, BufferPoolFreer>;

// FFmpeg's message for the error code `code` (a negative AVERROR value).
std::string AvErrorText(int code);

// A new packet or frame; throws std::bad_alloc when there is no memory.
PacketPtr AllocatePacket();
FramePtr AllocateFrame();

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_FFMPEGHANDLES_H

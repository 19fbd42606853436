#include "FfmpegHandles.h"

#include <array>
#include <new>

extern "C" {
#include <libavutil/error.h>
}

namespace Zeltra {
namespace MediaHost {

std::string AvErrorText(int code) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  if (av_strerror(code, text.data(), text.size()) != 0) {
    return "error " + std::to_string(code);
  }
  return text.data();
}

PacketPtr AllocatePacket() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) {
    throw std::bad_alloc();
  }
  return packet;
}

FramePtr AllocateFrame() {
  FramePtr frame(av_frame_alloc());
  if (!frame) {
    throw std::bad_alloc();
  }
  return frame;
}

}  // namespace MediaHost
}  // namespace Zeltra

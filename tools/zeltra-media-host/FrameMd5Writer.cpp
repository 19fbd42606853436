#include "FrameMd5Writer.h"

#include <array>
#include <iomanip>
#include <sstream>
#include <utility>

extern "C" {
#include <libavutil/md5.h>
}

namespace Zeltra {
namespace MediaHost {
namespace {

// "Lavf59.27.100": the ident that libavformat puts in the header.
std::string LibavformatIdent() {
  const unsigned version = avformat_version();
  return "Lavf" + std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xff) +
         "." + std::to_string(version & 0xff);
}

std::string Md5Hex(const std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, 16> digest{};
  av_md5_sum(digest.data(), bytes.data(), bytes.size());
  std::ostringstream hex;
  hex << std::hex << std::setfill('0');
  for (const std::uint8_t byte : digest) {
    hex << std::setw(2) << static_cast<unsigned>(byte);
  }
  return hex.str();
}

}  // namespace

FrameMd5Writer::FrameMd5Writer(std::string path) : FrameWriter(std::move(path), kExtension) {}

void FrameMd5Writer::Begin(const AVFormatContext& format, const AVStream& stream,
                           AVRational streamAspectRatio) {
  m_timestamps.emplace(format, stream);
  m_streamAspectRatio = streamAspectRatio;
}

void FrameMd5Writer::WriteHeader(const AVFrame& first) {
  // The program gives every frame the stream's aspect ratio when the
  // container sets one; an unknown one is 0/1.
  AVRational aspect =
      m_streamAspectRatio.num != 0 ? m_streamAspectRatio : first.sample_aspect_ratio;
  if (aspect.den == 0) {
    aspect = AVRational{0, 1};
  }
  const AVRational timeBase = m_timestamps->TimeBase();
  std::ostringstream header;
  header << "#format: frame checksums\n"
         << "#version: 2\n"
         << "#hash: MD5\n"
         << "#software: " << LibavformatIdent() << "\n"
         << "#tb 0: " << timeBase.num << "/" << timeBase.den << "\n"
         << "#media_type 0: video\n"
         << "#codec_id 0: rawvideo\n"
         << "#dimensions 0: " << first.width << "x" << first.height << "\n"
         << "#sar 0: " << aspect.num << "/" << aspect.den << "\n"
         << "#stream#, dts,        pts, duration,     size, hash\n";
  Put(header.str());
}

bool FrameMd5Writer::WriteFrame(const AVFrame& frame, const std::vector<std::uint8_t>& planes) {
  const std::optional<std::int64_t> timestamp = m_timestamps->Next(frame);
  if (!timestamp) {
    return false;
  }
  // The rawvideo packets have no reordering (dts = pts) and, from
  // libavformat, the duration of one frame in the time base of one frame.
  constexpr int kDuration = 1;
  std::ostringstream line;
  line << "0, " << std::setw(10) << *timestamp << ", " << std::setw(10) << *timestamp << ", "
       << std::setw(8) << kDuration << ", " << std::setw(8) << planes.size() << ", "
       << Md5Hex(planes) << "\n";
  Put(line.str());
  return true;
}

}  // namespace MediaHost
}  // namespace Zeltra

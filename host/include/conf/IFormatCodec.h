/// \class Zeltra::Conf::IFormatCodec
/// Codec-independent constants of the format configuration library:
/// the FFmpeg implementation names and the encoder-setting tags.
///
/// The values are fixed strings, initialised before main() runs.
#ifndef ZELTRA_CONF_IFORMATCODEC_H
#define ZELTRA_CONF_IFORMATCODEC_H

#include <string>

#include <core/HostExport.h>

namespace Zeltra {
namespace Conf {

class ZELTRA_HOST_API IFormatCodec {
 public:
  /// Name of the FFmpeg decoder implementation.
  static const std::string DECODER_FFMPEG_IMPL;
  /// Name of the FFmpeg encoder implementation.
  static const std::string ENCODER_FFMPEG_IMPL;

  /// Name of the encoder setting that holds the pass mode.
  static const std::string TAG_MULTIPASS_ENCODING;
  /// The pass mode of a single-pass encode.
  static const std::string TAG_ONE_PASS_MODE;

  IFormatCodec() = delete;
};

}  // namespace Conf
}  // namespace Zeltra

#endif  // ZELTRA_CONF_IFORMATCODEC_H

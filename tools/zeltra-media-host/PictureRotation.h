// PictureRotation: decoded pictures turned upright as their stream's display
// matrix says, as the ffmpeg program does by default: a quarter turn either
// way (a transposition, mirrored or flipped as the matrix says), a half turn,
// or a flip. Each is an exact rearrangement of the pixels, so the turned
// frames are the program's bit for bit. Other angles are not applied; the
// matrix then stays for the player.
//
//   const PictureRotation rotation = PictureRotation::For(stream);
//   FramePtr upright = rotation.Apply(*frame, path);  // a new reference if none
#ifndef ZELTRA_MEDIA_HOST_PICTUREROTATION_H
#define ZELTRA_MEDIA_HOST_PICTUREROTATION_H

#include <cstdint>
#include <string>

#include "FfmpegHandles.h"

namespace Zeltra {
namespace MediaHost {

class PictureRotation {
 public:
  // None: the pictures are given as they are.
  PictureRotation() = default;
  // Rows and columns exchanged, then the columns (mirror) and the rows
  // (flip) of the result reversed.
  PictureRotation(bool transpose, bool mirror, bool flip) noexcept
      : m_transpose(transpose), m_mirror(mirror), m_flip(flip) {}

  // What the display matrix of `stream` asks for. The stream's sample
  // aspect ratio, where it states one, is the frames'.
  static PictureRotation For(const AVStream& stream) noexcept;

  bool Turns() const noexcept { return m_transpose || m_mirror || m_flip; }
  // The warning when the display matrix asks for an angle that is not
  // applied; empty otherwise.
  std::string UnturnedWarning() const;
  bool Transposes() const noexcept { return m_transpose; }

  // `frame` turned, with its properties, without its display matrix; a
  // transposed frame has the inverse sample aspect ratio. Throws MediaError
  // naming `input` for a pixel format whose planes cannot be turned this
  // way.
  FramePtr Apply(const AVFrame& frame, const std::string& input) const;

 private:
  bool m_transpose = false;
  bool m_mirror = false;
  bool m_flip = false;
  AVRational m_streamAspectRatio{0, 1};
  double m_unturnedDegrees = 0;  // the rotation not applied, when not 0
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_PICTUREROTATION_H

// FrameSource: the frames an encoder is fed, from the program's test
// pattern (TestPatternSource) or from a decoded input (DecodedFrameSource).
//
//   FramePtr frame = source.Next();  // null at the end
//   source.Rewind();       // an encoder trial failed: the same frames again
//   source.StopKeeping();  // an encoder serves: no going back any more
//   source.NextPass();     // all the frames again, for a second pass
//
// Frames carry their pts in TimeBase(), counted from 0.
#ifndef ZELTRA_MEDIA_HOST_FRAMESOURCE_H
#define ZELTRA_MEDIA_HOST_FRAMESOURCE_H

#include "FfmpegHandles.h"

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace Zeltra {
namespace MediaHost {

// What the pictures of a source mean, for the encoder to keep: the
// values of a fresh AVCodecContext when the source says nothing.
struct PictureProperties {
  AVRational m_sampleAspectRatio{0, 1};
  AVColorRange m_colorRange = AVCOL_RANGE_UNSPECIFIED;
  AVColorPrimaries m_colorPrimaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic m_colorTransfer = AVCOL_TRC_UNSPECIFIED;
  AVColorSpace m_colorSpace = AVCOL_SPC_UNSPECIFIED;
  AVChromaLocation m_chromaLocation = AVCHROMA_LOC_UNSPECIFIED;
  AVFieldOrder m_fieldOrder = AV_FIELD_UNKNOWN;
};

// What the frames of a source are like.
struct FrameShape {
  int m_width = 0;
  int m_height = 0;
  AVPixelFormat m_format = AV_PIX_FMT_NONE;
  AVRational m_frameRate{25, 1};
  PictureProperties m_properties;
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;

  virtual FrameShape Shape() const = 0;
  // The time base of the frames' pts: one frame.
  AVRational TimeBase() const { return av_inv_q(Shape().m_frameRate); }

  // The next frame, or null after the last one. Throws MediaError.
  virtual FramePtr Next() = 0;
  // The next frame is the first one given since the start of the pass.
  // Throws MediaError when those frames are no longer kept.
  virtual void Rewind() = 0;
  // The frames given so far need not be given again.
  virtual void StopKeeping() noexcept = 0;
  // The next frame is the very first again, for another pass over them.
  // Throws MediaError when the frames cannot be had again.
  virtual void NextPass() = 0;
  // Whether NextPass() can give the frames again: not from a pipe.
  virtual bool ReadsAgain() const noexcept = 0;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_FRAMESOURCE_H

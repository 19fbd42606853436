// DecodedFrameSource: the frames of an input's video stream as a FrameSource,
// decoded in the decoder policy's trial order with fallback at any frame
// (FallbackDecoder), their pts counted in frames from the first.
//
//   DecodedFrameSource frames(policy, options, request, decodeJob);
//   EncodeFrames(encoderPolicy, encodeRequest, frames, output, encodeJob);
//
// While an encoder is on trial, the frames it was given are kept, so that
// the next candidate is given them again; up to kKeptBytesLimit. The frames
// are turned upright as the stream's display matrix says unless the request
// says not to (PictureRotation); Shape() is of the turned frames. A second
// pass opens the input again and decodes it again through the same trial
// and fallback, which standard input cannot do. Timestamps count from the
// input's start, as those of the other streams a transcode copies do.
#ifndef ZELTRA_MEDIA_HOST_DECODEDFRAMESOURCE_H
#define ZELTRA_MEDIA_HOST_DECODEDFRAMESOURCE_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <proc/PolicyDefault.h>

#include "FallbackDecoder.h"
#include "FrameSource.h"
#include "MediaInput.h"
#include "PictureRotation.h"
#include "StreamDecoding.h"

namespace Zeltra {
namespace MediaHost {

class DecodedFrameSource final : public FrameSource {
 public:
  static constexpr std::size_t kKeptBytesLimit = std::size_t{512} << 20;

  // Opens the request's input and sets up its decoding in `job`, which
  // takes the attempts, switches and frames. Throws MediaError.
  DecodedFrameSource(Proc::PolicyDefault& policy, const PolicyOptions& options,
                     const DecodeRequest& request, Job& job,
                     CandidateFinder findCandidates = FindCandidates);
  ~DecodedFrameSource() override;

  FrameShape Shape() const override { return m_shape; }
  FramePtr Next() override;
  void Rewind() override;
  void StopKeeping() noexcept override;
  void NextPass() override;
  bool ReadsAgain() const noexcept override { return !m_input->IsStandardInput(); }

  MediaInput& Input() noexcept { return *m_input; }
  // How the frames are turned from the way they were decoded.
  const PictureRotation& Rotation() const noexcept { return m_rotation; }

  // Gives the packets of the input's `streams` to `sink` on every read of
  // the input; `reread` is called when the input is read again.
  void CopyStreams(std::vector<int> streams, MediaInput::PacketSink sink,
                   std::function<void()> reread);
  // The frames of the input, from its duration; 0 when not known.
  std::int64_t ExpectedFrames() const noexcept;

 private:
  void Open();
  FramePtr Decode();

  Proc::PolicyDefault& m_policy;
  const PolicyOptions& m_options;
  const DecodeRequest& m_request;
  Job& m_job;
  CandidateFinder m_findCandidates;
  std::unique_ptr<MediaInput> m_input;
  CandidateSet m_candidates;
  std::unique_ptr<FallbackDecoder> m_decoder;
  FrameShape m_shape;
  PictureRotation m_rotation;
  AVRational m_streamTimeBase{1, 1};
  std::vector<int> m_copiedStreams;
  MediaInput::PacketSink m_copySink;
  std::function<void()> m_reread;
  std::int64_t m_zeroTimestamp = AV_NOPTS_VALUE;  // pts 0, in the stream's time base
  std::int64_t m_lastPts = -1;
  bool m_ended = false;
  std::deque<FramePtr> m_kept;
  std::size_t m_replay = 0;  // into m_kept
  std::size_t m_keptBytes = 0;
  bool m_keeping = true;
  bool m_overflowed = false;
  int m_pass = 0;  // 0 until a second pass
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_DECODEDFRAMESOURCE_H

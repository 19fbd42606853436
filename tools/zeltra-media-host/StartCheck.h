// StartCheck: the frames of a decoder that is not its codec's reference
// (ReferenceDecoders), compared with the reference decoder's frames for the
// same packets before they are delivered (--verify start, every=K).
//
//   StartCheck check(input, *FindReferenceDecoder("vp9"), every, maxPixels, job.m_startChecks);
//   check.Sent(packet, tag);             // every packet the serving decoder is sent
//   if (check.Compare(frame, tag, n) == StartCheck::Result::kDiffers) { fail the decoder }
//
// The stream's groups of pictures start at its keyframe packets, counted
// from 0. The first group is checked, and with `every` K > 0 every K-th
// after it: the reference decoder is opened at the group's keyframe packet,
// on one thread, fed every packet the serving decoder is fed until the next
// group that is not checked, then drained. Its frames are kept by the
// packet they were decoded from (the tag that libavcodec hands on to the
// frame) until the serving decoder gives the frame of that packet. The
// codecs with a reference decode exactly, so that a frame that differs in
// any byte, its size or its pixel format is a wrong one. A packet fed again
// (after a restart or on more threads) is not fed to the reference again.
// Frames of groups not checked are delivered unchecked and counted; a
// mismatch found later names them. Nothing is compared while the reference
// itself serves (SetComparing).
#ifndef ZELTRA_MEDIA_HOST_STARTCHECK_H
#define ZELTRA_MEDIA_HOST_STARTCHECK_H

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "FfmpegHandles.h"
#include "MediaInput.h"
#include "ReferenceDecoders.h"
#include "Report.h"

namespace Zeltra {
namespace MediaHost {

class StartCheck {
 public:
  enum class Result {
    kNotChecked,  // outside the groups checked, or the reference gave no frame to compare
    kMatches,
    kDiffers,
  };

  // `every`: 0 for the first group only. `report` takes what was checked.
  StartCheck(const MediaInput& input, const ReferenceDecoder& reference, int every,
             std::int64_t maxPixels, StartChecks& report);

  // The serving decoder is sent `packet`, numbered `tag` from 1 in the
  // order read, or (null) it is flushed.
  void Sent(const AVPacket* packet, std::int64_t tag);

  // Whether the frame of packet `tag` is to be compared and the reference
  // has not given its own yet: more packets are to be sent first.
  bool Waits(std::int64_t tag) const;

  // Compares `frame`, of packet `tag`, to be delivered as frame `number`;
  // a difference is recorded in the report.
  Result Compare(const AVFrame& frame, std::int64_t tag, std::int64_t number);

  // Whether the serving decoder's frames are compared: not while the
  // reference itself serves. The reference starts again at the next group
  // checked.
  void SetComparing(bool comparing);

 private:
  // The group of packet `tag`, or -1 when it is no longer known.
  std::int64_t GroupOf(std::int64_t tag) const;
  bool Checked(std::int64_t group) const noexcept;
  void Open();
  // Sends `packet` (null: the flush) to the reference and keeps its frames.
  void Feed(const AVPacket* packet, std::int64_t tag);
  void Close();
  void GiveUp(const std::string& why);

  const MediaInput& m_input;
  const ReferenceDecoder& m_reference;
  int m_every;
  std::int64_t m_maxPixels;
  StartChecks& m_report;
  bool m_comparing = true;
  CodecContextPtr m_context;  // the reference, while a checked group is fed to it
  std::int64_t m_lastTag = 0;
  std::int64_t m_groups = 0;
  std::map<std::int64_t, std::int64_t> m_groupStarts;     // keyframe tag to group, the latest
  std::map<std::int64_t, std::deque<FramePtr>> m_frames;  // the reference's, by tag
  std::int64_t m_lastCompared = -1;  // the number of the last frame that matched
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_STARTCHECK_H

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
// group that is not checked, then drained. It decodes on a thread of its
// own, beside the serving decoder. Its frames are kept by the packet they
// were decoded from (the tag that libavcodec hands on to the frame) until
// the serving decoder gives the frame of that packet. The codecs with a
// reference decode exactly, so that a frame that differs in any byte, its
// size or its pixel format is a wrong one. A packet fed again (after a
// restart or on more threads) is not fed to the reference again. Frames of
// groups not checked are delivered unchecked and counted; a mismatch found
// later names them. Nothing is compared while the reference itself serves
// (SetComparing).
#ifndef ZELTRA_MEDIA_HOST_STARTCHECK_H
#define ZELTRA_MEDIA_HOST_STARTCHECK_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "FfmpegHandles.h"
#include "JobLog.h"
#include "MediaInput.h"
#include "ReferenceDecoders.h"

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
  ~StartCheck();
  StartCheck(const StartCheck&) = delete;
  StartCheck& operator=(const StartCheck&) = delete;

  // The serving decoder is sent `packet`, numbered `tag` from 1 in the
  // order read, or (null) it is flushed.
  void Sent(const AVPacket* packet, std::int64_t tag);

  // Whether the frame of packet `tag` is to be compared and the reference,
  // given every packet sent so far, has not given its own: more packets
  // are to be sent first. Waits for the reference's thread.
  bool Waits(std::int64_t tag);

  // Compares `frame`, of packet `tag`, to be delivered as frame `number`;
  // a difference is recorded in the report.
  Result Compare(const AVFrame& frame, std::int64_t tag, std::int64_t number);

  // Whether the serving decoder's frames are compared: not while the
  // reference itself serves. The reference starts again at the next group
  // checked.
  void SetComparing(bool comparing);

 private:
  // The work of the reference's thread, in order.
  struct Work {
    enum Kind { kOpen, kFeed, kClose } m_kind;
    PacketPtr m_packet;  // kFeed; null: the flush
    std::int64_t m_tag = 0;
  };

  // The group of packet `tag`, or -1 when it is no longer known.
  std::int64_t GroupOf(std::int64_t tag) const;
  bool Checked(std::int64_t group) const noexcept;
  void Queue(Work::Kind kind, const AVPacket* packet, std::int64_t tag);
  // Until the reference has done its work, or has the frame of `tag`
  // (0: none); with the lock held. Takes in what its thread recorded.
  void WaitFor(std::unique_lock<std::mutex>& lock, std::int64_t tag);

  // On the reference's thread.
  void Run();
  void Open();
  // Sends `packet` (null: the flush) to the reference and keeps its frames.
  void Feed(const AVPacket* packet, std::int64_t tag);
  void GiveUp(const std::string& why);

  const MediaInput& m_input;
  const ReferenceDecoder& m_reference;
  int m_every;
  std::int64_t m_maxPixels;
  StartChecks& m_report;
  bool m_comparing = true;
  bool m_referenceOpen = false;  // a checked group is fed to the reference
  std::int64_t m_lastTag = 0;
  std::int64_t m_groups = 0;
  std::map<std::int64_t, std::int64_t> m_groupStarts;  // keyframe tag to group, the latest
  std::int64_t m_lastCompared = -1;                    // the number of the last frame that matched

  // Shared with the reference's thread, under m_mutex.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Work> m_work;
  bool m_working = false;  // the thread is doing the work it took
  bool m_stopping = false;
  bool m_failed = false;
  std::string m_problem;
  double m_ms = 0;                                        // the thread's work
  std::map<std::int64_t, std::deque<FramePtr>> m_frames;  // the reference's, by tag

  CodecContextPtr m_context;  // the reference's thread's only
  std::thread m_thread;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_STARTCHECK_H

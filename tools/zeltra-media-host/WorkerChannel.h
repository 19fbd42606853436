// WorkerChannel: the framed messages of WorkerProtocol over a stream socket,
// with descriptors passed beside them.
//
// The host's end (HostChannel) never blocks: every send and receive has a
// deadline in milliseconds, and a message longer than the protocol allows is
// refused from its header, before its body is read. The worker's end
// (SendToHost, ReceiveFromHost) blocks.
//
//   HostChannel channel(fd);
//   if (channel.Send(MessageType::kReceive, body, 2000) != ChannelResult::kDone) { ... }
//   ReceivedMessage message;
//   channel.Receive(message, 2000);
#ifndef ZELTRA_MEDIA_HOST_WORKERCHANNEL_H
#define ZELTRA_MEDIA_HOST_WORKERCHANNEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "WorkerProtocol.h"

namespace Zeltra {
namespace MediaHost {

enum class ChannelResult {
  kDone,
  kClosed,    // the other end is gone
  kTimedOut,  // no progress before the deadline
  kTooLong,   // the header announced a body longer than allowed
};

struct ReceivedMessage {
  std::uint32_t m_type = 0;
  std::vector<std::uint8_t> m_body;
  std::vector<int> m_fds;  // owned by the receiver: close them
};

class HostChannel {
 public:
  // Takes `fd`, the host's end of a connected stream socket.
  explicit HostChannel(int fd);
  ~HostChannel();
  HostChannel(const HostChannel&) = delete;
  HostChannel& operator=(const HostChannel&) = delete;

  // `passFd`, unless negative, goes with the message.
  ChannelResult Send(MessageType type, const std::string& body, double deadlineMs,
                     int passFd = -1) const;
  // One message from the worker, its body at most `longest` bytes.
  ChannelResult Receive(ReceivedMessage& message, double deadlineMs,
                        std::uint32_t longest = kLongestWorkerMessage) const;
  // Whether a message (or the socket's end) is there to be received now.
  bool Readable() const noexcept;
  void Close() noexcept;

 private:
  int m_fd;
};

// The worker's end: false when the host's end is gone.
bool SendToHost(int fd, MessageType type, const std::string& body, int passFd = -1);
// `fds`, when given, takes the descriptors passed with the message.
bool ReceiveFromHost(int fd, std::uint32_t& type, std::string& body,
                     std::vector<int>* fds = nullptr);
// The type of the next message from the host, left to be received; false
// when the host's end is gone.
bool PeekFromHost(int fd, std::uint32_t& type);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_WORKERCHANNEL_H

/*
 * Moves messages over a stream socket, each a header of two 32-bit words (type, then body size)
 * followed by the body. On the host's side Send and Receive turn their deadline into one end time
 * that covers the whole message, and wait in poll only after the socket would have blocked. On the
 * worker's side the same framing is used with blocking calls. Both sides read through ReadExactly,
 * which also gathers passed descriptors. A stream keeps no message boundaries, so a message given
 * up halfway leaves the next read or write out of step.
 */
#include "WorkerChannel.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Zeltra {
namespace MediaHost {
namespace {

constexpr std::size_t kHeaderBytes = 8;

// The steady clock never goes back or jumps when the system time is set, so deadlines made from it
// hold.
double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits for `events` on `fd` until `endMs`; false when the time is up.
bool WaitFor(int fd, short events, double endMs) {
  for (;;) {
    const double left = endMs - NowMs();
    if (left <= 0) {
      return false;
    }
    pollfd entry{fd, events, 0};
    // The cast cuts off the fraction, so 0.4 ms left would become a poll of 0 and the loop would
    // spin; adding 1 makes it wait 1 ms. After an interruption the time left is worked out anew.
    const int ready = poll(&entry, 1, static_cast<int>(left) + 1);
    if (ready > 0) {
      return true;
    }
    if (ready < 0 && errno != EINTR) {
      return true;  // the read or write that follows reports the error
    }
  }
}

// The words are in the machine's own byte order, which suits two processes on one machine. The
// length is given explicitly because the header usually contains zero bytes, which would end a C
// string.
std::string Header(MessageType type, std::size_t size) {
  const auto words = std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(type),
                                                  static_cast<std::uint32_t>(size)};
  return {reinterpret_cast<const char*>(words.data()), kHeaderBytes};
}

// Room for one descriptor beside a message.
using DescriptorRoom = std::array<char, CMSG_SPACE(sizeof(int))>;

// Makes `fd` go with `message`, in `room`.
void AttachDescriptor(msghdr& message, DescriptorRoom& room, int fd) {
  message.msg_control = room.data();
  message.msg_controllen = room.size();
  cmsghdr* rights = CMSG_FIRSTHDR(&message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  // CMSG_LEN leaves out the trailing padding that CMSG_SPACE counts, so the reader's division
  // gives exactly one descriptor.
  rights->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
}

// Reads exactly `size` bytes into `data`, taking the descriptors that come
// with them; blocking when `endMs` is negative. What has come is read at
// once, and only a read that would block waits (until `endMs`).
ChannelResult ReadExactly(int fd, void* data, std::size_t size, double endMs,
                          std::vector<int>* fds) {
  // A `size` of 0, as for an empty body, gives kDone without touching the socket.
  std::size_t done = 0;
  bool wait = false;
  while (done < size) {
    // The time is checked on every round, not only when waiting, so a sender that trickles bytes
    // cannot stretch the deadline.
    if (endMs >= 0 && (NowMs() >= endMs || (wait && !WaitFor(fd, POLLIN, endMs)))) {
      return ChannelResult::kTimedOut;
    }
    wait = false;
    iovec part{static_cast<char*>(data) + done, size - done};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * 4)> control{};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    // Received descriptors are close-on-exec from the start, so a program started by another
    // thread cannot inherit them. MSG_DONTWAIT is set only with a deadline; without one the call
    // itself blocks.
    const ssize_t got = recvmsg(fd, &message, MSG_CMSG_CLOEXEC | (endMs >= 0 ? MSG_DONTWAIT : 0));
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      // An interrupted read is tried again at once; one that would have blocked first waits in
      // poll.
      wait = errno != EINTR;
      continue;
    }
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
        // The length without its header, divided by the size of an int: 8 bytes of data are 2
        // descriptors.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t index = 0; index < count; ++index) {
          int passed = -1;
          std::memcpy(&passed, CMSG_DATA(header) + index * sizeof(int), sizeof passed);
          if (fds != nullptr) {
            fds->push_back(passed);
          } else {
            // The kernel has already installed the descriptor in this process, so it must be
            // closed when the caller takes none, or it would leak.
            close(passed);
          }
        }
      }
    }
    // Tested after the descriptors are taken. A 0 is the end of the stream, which counts as closed
    // even in the middle of a message.
    if (got <= 0) {
      return ChannelResult::kClosed;
    }
    done += static_cast<std::size_t>(got);
  }
  return ChannelResult::kDone;
}

}  // namespace

// Takes ownership of `fd`, which the destructor closes.
HostChannel::HostChannel(int fd) : m_fd(fd) {
  fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

HostChannel::~HostChannel() { Close(); }

// Can be called again: m_fd is then -1, and Send and Receive answer kClosed.
void HostChannel::Close() noexcept {
  if (m_fd >= 0) {
    close(m_fd);
    m_fd = -1;
  }
}

ChannelResult HostChannel::Send(MessageType type, const std::string& body, double deadlineMs,
                                int passFd) const {
  if (m_fd < 0) {
    return ChannelResult::kClosed;
  }
  const double endMs = NowMs() + deadlineMs;
  // The header and the body in one write when the socket takes them; it
  // is waited for only when it is full.
  std::string header = Header(type, body.size());
  std::array<iovec, 2> parts = {
      {{header.data(), header.size()}, {const_cast<char*>(body.data()), body.size()}}};
  std::size_t first = 0;  // the first part not sent whole
  // Counts as passed from the start when there is no descriptor to send.
  bool passed = passFd < 0;
  bool wait = false;
  while (first < parts.size()) {
    if (NowMs() >= endMs || (wait && !WaitFor(m_fd, POLLOUT, endMs))) {
      return ChannelResult::kTimedOut;
    }
    wait = false;
    alignas(cmsghdr) DescriptorRoom room{};
    msghdr message{};
    message.msg_iov = &parts[first];
    message.msg_iovlen = parts.size() - first;
    if (!passed) {
      AttachDescriptor(message, room, passFd);
    }
    // MSG_NOSIGNAL makes a vanished worker an error return instead of a SIGPIPE that would end the
    // host.
    const ssize_t sent = sendmsg(m_fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait = errno != EINTR;
      continue;
    }
    if (sent <= 0) {
      return ChannelResult::kClosed;
    }
    // The descriptor goes with the first bytes accepted; attaching it to a later part would give
    // the worker a second copy.
    passed = true;
    auto left = static_cast<std::size_t>(sent);
    // Skips the parts sent whole and shortens the one cut. With an 8-byte header, a 10-byte body
    // and 11 bytes sent, the header is done and the body goes on from byte 3 with 7 left. An empty
    // body is passed over along with the header.
    for (; first < parts.size() && left >= parts[first].iov_len; ++first) {
      left -= parts[first].iov_len;
    }
    if (first < parts.size()) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
  return ChannelResult::kDone;
}

// Descriptors may already be in m_fds when the result is not kDone, and they are still the
// caller's to close.
ChannelResult HostChannel::Receive(ReceivedMessage& message, double deadlineMs,
                                   std::uint32_t longest) const {
  message.m_body.clear();
  message.m_fds.clear();
  if (m_fd < 0) {
    return ChannelResult::kClosed;
  }
  const double endMs = NowMs() + deadlineMs;
  std::array<std::uint32_t, 2> words{};
  ChannelResult result = ReadExactly(m_fd, words.data(), kHeaderBytes, endMs, &message.m_fds);
  if (result != ChannelResult::kDone) {
    return result;
  }
  message.m_type = words[0];
  // Checked before the body is given memory. The body stays unread in the socket, so the next
  // Receive would take its bytes for a header.
  if (words[1] > longest) {
    message.m_body.resize(0);
    return ChannelResult::kTooLong;
  }
  message.m_body.resize(words[1]);
  return ReadExactly(m_fd, message.m_body.data(), message.m_body.size(), endMs, &message.m_fds);
}

// A closed channel counts as readable, so that a caller goes on to Receive and learns kClosed
// there.
bool HostChannel::Readable() const noexcept {
  if (m_fd < 0) {
    return true;
  }
  pollfd entry{m_fd, POLLIN, 0};
  return poll(&entry, 1, 0) > 0;
}

bool SendToHost(int fd, MessageType type, const std::string& body, int passFd) {
  std::string bytes = Header(type, body.size()) + body;
  std::size_t done = 0;
  while (done < bytes.size()) {
    iovec part{bytes.data() + done, bytes.size() - done};
    alignas(cmsghdr) DescriptorRoom room{};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Attached only while nothing has been sent. An interrupted first call sent nothing, so the
    // retry attaches it again.
    if (done == 0 && passFd >= 0) {
      AttachDescriptor(message, room, passFd);
    }
    const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(sent);
  }
  return true;
}

// On false, `body` may be partly filled and `fds` may already hold descriptors.
bool ReceiveFromHost(int fd, std::uint32_t& type, std::string& body, std::vector<int>* fds) {
  std::array<std::uint32_t, 2> words{};
  if (ReadExactly(fd, words.data(), kHeaderBytes, -1, fds) != ChannelResult::kDone ||
      words[1] > kLongestHostMessage) {
    return false;
  }
  type = words[0];
  body.resize(words[1]);
  return ReadExactly(fd, body.data(), body.size(), -1, fds) == ChannelResult::kDone;
}

bool PeekFromHost(int fd, std::uint32_t& type) {
  std::array<std::uint32_t, 2> words{};
  ssize_t got = 0;
  do {
    // MSG_PEEK leaves the header queued, so ReceiveFromHost still reads the message from its
    // start. MSG_WAITALL asks for all 8 bytes, and fewer count as failure, when `type` means
    // nothing.
    got = recv(fd, words.data(), kHeaderBytes, MSG_PEEK | MSG_WAITALL);
  } while (got < 0 && errno == EINTR);
  type = words[0];
  return got == static_cast<ssize_t>(kHeaderBytes);
}

}  // namespace MediaHost
}  // namespace Zeltra

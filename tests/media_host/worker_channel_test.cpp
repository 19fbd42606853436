// The host's end of a worker's socket against the worker's: messages whole
// whatever the socket holds at once, a descriptor with the first bytes of
// its message, and the deadlines of a send to a full socket and of a
// receive from a silent one.
#include "WorkerChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace Zeltra {
namespace MediaHost {
namespace {

class WorkerChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_ends.data()), 0);
  }
  void TearDown() override {
    if (m_ends[1] >= 0) {
      close(m_ends[1]);
    }
  }

  // A body of `size` bytes that tells each byte's place.
  static std::string Body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t index = 0; index < size; ++index) {
      body[index] = static_cast<char>(index * 7 + index / 251);
    }
    return body;
  }

  std::array<int, 2> m_ends = {-1, -1};  // the host's (HostChannel's), the worker's
};

TEST_F(WorkerChannelTest, MessagesOfEverySizeArriveWholeAndInOrder) {
  HostChannel host(m_ends[0]);
  // Far beyond what the socket holds at once: the host's writes are partial.
  const std::array<std::size_t, 4> kSizes = {0, 1, 5000, std::size_t{3} << 20};
  std::thread worker([&] {
    for (const std::size_t size : kSizes) {
      std::uint32_t type = 0;
      std::string body;
      ASSERT_TRUE(ReceiveFromHost(m_ends[1], type, body));
      EXPECT_EQ(type, static_cast<std::uint32_t>(MessageType::kPacket));
      EXPECT_TRUE(body == Body(size)) << size << " bytes sent, " << body.size() << " received";
    }
    for (const std::size_t size : kSizes) {
      ASSERT_TRUE(SendToHost(m_ends[1], MessageType::kReply, Body(size)));
    }
  });
  for (const std::size_t size : kSizes) {
    ASSERT_EQ(host.Send(MessageType::kPacket, Body(size), 10000), ChannelResult::kDone);
  }
  for (const std::size_t size : kSizes) {
    ReceivedMessage message;
    ASSERT_EQ(host.Receive(message, 10000, std::uint32_t{4} << 20), ChannelResult::kDone);
    EXPECT_EQ(message.m_type, static_cast<std::uint32_t>(MessageType::kReply));
    EXPECT_TRUE(std::string(message.m_body.begin(), message.m_body.end()) == Body(size)) << size;
  }
  worker.join();
}

TEST_F(WorkerChannelTest, ADescriptorComesWithItsMessageOnce) {
  HostChannel host(m_ends[0]);
  const int passed = dup(STDIN_FILENO);
  ASSERT_GE(passed, 0);
  struct stat sent {};
  ASSERT_EQ(fstat(passed, &sent), 0);
  std::array<std::vector<int>, 2> fds;
  std::array<std::string, 2> bodies;
  std::thread worker([&] {
    for (std::size_t index = 0; index < 2; ++index) {
      std::uint32_t type = 0;
      ASSERT_TRUE(ReceiveFromHost(m_ends[1], type, bodies[index], &fds[index]));
    }
  });
  // A body longer than the socket holds, so that it is written in parts.
  EXPECT_EQ(host.Send(MessageType::kPacket, Body(std::size_t{1} << 20), 10000, passed),
            ChannelResult::kDone);
  EXPECT_EQ(host.Send(MessageType::kFlush, "x", 10000), ChannelResult::kDone);
  close(passed);
  worker.join();
  EXPECT_TRUE(bodies[0] == Body(std::size_t{1} << 20));
  ASSERT_EQ(fds[0].size(), 1U);
  struct stat received {};
  ASSERT_EQ(fstat(fds[0][0], &received), 0);
  EXPECT_EQ(received.st_ino, sent.st_ino);
  close(fds[0][0]);
  EXPECT_EQ(bodies[1], "x");
  EXPECT_TRUE(fds[1].empty());
}

TEST_F(WorkerChannelTest, ASendToAFullSocketAndAReceiveFromASilentOneTimeOut) {
  HostChannel host(m_ends[0]);
  ReceivedMessage message;
  EXPECT_EQ(host.Receive(message, 50), ChannelResult::kTimedOut);
  // Nobody reads the worker's end: the socket fills and the send waits no
  // longer than its deadline.
  EXPECT_EQ(host.Send(MessageType::kPacket, Body(std::size_t{16} << 20), 200),
            ChannelResult::kTimedOut);
  close(m_ends[1]);
  m_ends[1] = -1;
  EXPECT_EQ(host.Receive(message, 1000), ChannelResult::kClosed);
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

#include "tools/serve/connection_stream.hpp"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>
#include <sys/socket.h>

namespace zenthor::cli {
namespace {

using Clock = ConnectionStream::Clock;

// Both ends of a local stream connection; the test writes as the client.
class ConnectionStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0); }
  void TearDown() override {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  void client_sends(const std::string& bytes) {
    ASSERT_EQ(::send(ends_[1], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  std::string read_some(ConnectionStream& stream) {
    char buffer[64];
    const ssize_t got = stream.read(buffer, sizeof buffer);
    return got < 0 ? "<failed>" : std::string(buffer, static_cast<std::size_t>(got));
  }

  int ends_[2] = {-1, -1};
};

// A request head that has not arrived by its deadline is not read any further, even when its
// next bytes are there: a client trickling a byte at a time cannot keep the connection.
TEST_F(ConnectionStreamTest, ReadsOnlyUntilTheRequestDeadline) {
  ConnectionStream stream(ends_[0]);
  stream.start_request(Clock::now() + std::chrono::minutes(1));
  client_sends("GET / HTTP/1.1\r\n");
  EXPECT_TRUE(stream.is_readable());
  EXPECT_EQ(read_some(stream), "GET / HTTP/1.1\r\n");

  client_sends("Host: x\r\n");
  stream.start_request(Clock::now() - std::chrono::seconds(1));
  EXPECT_FALSE(stream.is_readable());
  EXPECT_EQ(read_some(stream), "<failed>");

  // The next request gets a deadline of its own.
  stream.start_request(Clock::now() + std::chrono::minutes(1));
  EXPECT_EQ(read_some(stream), "Host: x\r\n");
}

// Bytes already received are handed out in pieces as asked, before the socket is read again.
TEST_F(ConnectionStreamTest, HandsOutReceivedBytesInPieces) {
  ConnectionStream stream(ends_[0]);
  stream.start_request(Clock::now() + std::chrono::minutes(1));
  client_sends("abcdef");
  char two[2];
  ASSERT_EQ(stream.read(two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "ab");
  EXPECT_TRUE(stream.has_buffered());
  EXPECT_EQ(read_some(stream), "cdef");
  EXPECT_FALSE(stream.has_buffered());

  ASSERT_EQ(stream.write("reply", 5), 5);
  char reply[5];
  ASSERT_EQ(::recv(ends_[1], reply, sizeof reply, 0), 5);
  EXPECT_EQ(std::string(reply, 5), "reply");
}

}  // namespace
}  // namespace zenthor::cli

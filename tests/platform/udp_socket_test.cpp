// UDP sockets: "host:port" resolution, binding, datagrams both ways and the receive time-out.

#include "core/platform/udp_socket.hpp"

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zenthor::platform {
namespace {

using namespace std::chrono_literals;

// Port 0 lets the system choose a free port when the address is bound.
SocketAddress loopback(std::uint16_t port = 0) { return SocketAddress::ipv4({127, 0, 0, 1}, port); }

TEST(ResolveHostPort, LiteralsKeepTheirAddressAndPort) {
  struct Case {
    const char* text;
    const char* resolved;
  };
  // The expected texts show to_string's form: IPv6 in brackets, leading zeros dropped from the
  // port (007 becomes 7), and a bare IPv6 literal split at its last colon, so ::1:65535 becomes
  // [::1]:65535.
  for (const Case& c : {Case{"127.0.0.1:28960", "127.0.0.1:28960"},
                        Case{"127.0.0.2:0", "127.0.0.2:0"}, Case{"[::1]:28961", "[::1]:28961"},
                        Case{"::1:65535", "[::1]:65535"}, Case{"10.1.2.3:007", "10.1.2.3:7"}}) {
    const auto found = resolve_host_port(c.text);
    ASSERT_TRUE(found.has_value()) << c.text << ": " << found.error().message();
    ASSERT_FALSE(found->empty()) << c.text;
    EXPECT_EQ(found->front().to_string(), c.resolved);
  }
}

TEST(ResolveHostPort, LocalhostIsALoopbackAddress) {
  const auto found = resolve_host_port("localhost:28960");
  ASSERT_TRUE(found.has_value()) << found.error().message();
  ASSERT_FALSE(found->empty());
  // localhost may resolve to IPv4, IPv6 or both, so every result must be one of the two loopback
  // addresses and carry the requested port.
  for (const auto& address : *found) {
    EXPECT_TRUE(
        address.same_ip(loopback()) ||
        address.same_ip(SocketAddress::ipv6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0)))
        << address.to_string();
    EXPECT_EQ(address.port(), 28960);
  }
}

TEST(ResolveHostPort, TextThatIsNotHostAndPortIsRefused) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The two messages split the failures: a missing or broken host part gives invalid socket
  // address, while a port that is empty, above 65535, signed or holding a space gives invalid port
  // value.
  for (const Case& c :
       {Case{"127.0.0.1", "invalid socket address"}, Case{"", "invalid socket address"},
        Case{":80", "invalid socket address"}, Case{"[]:80", "invalid socket address"},
        Case{"[::1:80", "invalid socket address"}, Case{"127.0.0.1:", "invalid port value"},
        Case{"127.0.0.1:65536", "invalid port value"}, Case{"127.0.0.1:+80", "invalid port value"},
        Case{"127.0.0.1:8 0", "invalid port value"}}) {
    const auto found = resolve_host_port(c.text);
    ASSERT_FALSE(found.has_value()) << c.text;
    EXPECT_EQ(found.error().message(), c.message) << c.text;
  }
}

TEST(ResolveHostPort, AnUnknownNameCarriesTheResolversMessage) {
  // The .invalid top-level domain is reserved and never resolves, so the lookup fails on every
  // machine.
  const auto found = resolve_host_port("zenthor-udp-test.invalid:1");
  ASSERT_FALSE(found.has_value());
  EXPECT_FALSE(found.error().message().empty());
}

TEST(SocketAddress, ComparesIpsWithoutPorts) {
  EXPECT_TRUE(loopback(1).same_ip(loopback(2)));
  EXPECT_FALSE(loopback(1).same_ip(SocketAddress::ipv4({127, 0, 0, 2}, 1)));
  std::array<std::uint8_t, 16> mapped{};
  mapped[10] = 0xFF;
  mapped[11] = 0xFF;
  mapped[12] = 127;
  mapped[15] = 1;
  EXPECT_FALSE(loopback(1).same_ip(SocketAddress::ipv6(mapped, 1))) << "families differ";
  EXPECT_EQ(SocketAddress::ipv6(mapped, 5).to_string(), "[::ffff:127.0.0.1]:5");
}

TEST(UdpSocket, DatagramsGoBothWaysWithTheSendersAddress) {
  auto server = UdpSocket::bind(loopback());
  ASSERT_TRUE(server.has_value()) << server.error().message();
  // Bound to port 0, the server reads back the port the system chose; it must be nonzero for the
  // client to send to it.
  const auto server_address = server->local_address().value();
  ASSERT_NE(server_address.port(), 0);

  // bind_any binds a wildcard address of the server address's family, as
  // BindAnyTakesTheFamilyOfTheAddress checks.
  auto client = UdpSocket::bind_any(server_address);
  ASSERT_TRUE(client.has_value()) << client.error().message();
  ASSERT_TRUE(client->send_to(as_bytes("ping"), server_address).has_value());

  // Set before receiving, the time-out turns a lost datagram into a failure after 30 seconds
  // instead of a hang.
  ASSERT_TRUE(server->set_receive_timeout(30s).has_value());
  std::vector<std::byte> buffer(16);
  const auto got = server->receive_from(buffer);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), got->size), "ping");
  EXPECT_TRUE(got->sender.same_ip(loopback())) << got->sender.to_string();
  // The sender's port must be the client's own bound port, which is what lets the reply go
  // straight back to it.
  EXPECT_EQ(got->sender.port(), client->local_address().value().port());

  // The reply is longer than the client's 4-byte buffer, to check how receive_from cuts it.
  ASSERT_TRUE(server->send_to(as_bytes("pong, longer than the buffer"), got->sender).has_value());
  ASSERT_TRUE(client->set_receive_timeout(30s).has_value());
  std::vector<std::byte> small(4);
  const auto answer = client->receive_from(small);
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  EXPECT_EQ(answer->size, 4u) << "a longer datagram is cut to the buffer";
  // Compares the whole address, port included, unlike same_ip.
  EXPECT_EQ(answer->sender, server_address);
}

TEST(UdpSocket, BindAnyTakesTheFamilyOfTheAddress) {
  auto v4 = UdpSocket::bind_any(loopback(28960));
  ASSERT_TRUE(v4.has_value());
  const auto local = v4->local_address().value();
  EXPECT_FALSE(local.is_ipv6());
  EXPECT_TRUE(local.same_ip(SocketAddress::ipv4({0, 0, 0, 0}, 0)));
  EXPECT_NE(local.port(), 0);

  auto v6 = UdpSocket::bind_any(SocketAddress::ipv6({}, 28960));
  // A host with no IPv6 skips this half rather than failing.
  if (!v6) GTEST_SKIP() << "no IPv6 here: " << v6.error().message();
  EXPECT_TRUE(v6->local_address().value().is_ipv6());
}

TEST(UdpSocket, ASilentPeerEndsTheReceiveWithATimeOut) {
  auto socket = UdpSocket::bind(loopback());
  ASSERT_TRUE(socket.has_value());
  std::vector<std::byte> buffer(16);
  for (const auto timeout :
       {std::chrono::nanoseconds(0), std::chrono::nanoseconds(1), std::chrono::nanoseconds(30ms)}) {
    ASSERT_TRUE(socket->set_receive_timeout(timeout).has_value());
    const auto started = std::chrono::steady_clock::now();
    const auto got = socket->receive_from(buffer);
    ASSERT_FALSE(got.has_value()) << "nothing was sent";
    EXPECT_EQ(got.error(), std::errc::timed_out);
    // Only the 30 ms case checks elapsed time, with 20 ms as the floor so that a coarse system
    // timer does not fail it.
    if (timeout >= 30ms) {
      EXPECT_GE(std::chrono::steady_clock::now() - started, 20ms);
    }
  }
}

}  // namespace
}  // namespace zenthor::platform

#pragma once

// The few socket calls the test servers need (a loopback TCP listener and its connections, UDP
// sockets on a loopback address), written once per system on the system's own sockets (BSD
// sockets on Linux, Winsock on Windows) and apart from the launcher's socket code, which the
// servers are there to check. Every wait also ends when the server's StopSignal is raised, so a
// server stops at once however its clients behave. Failures to set a server up throw.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zenthor::test::sockets {

// A socket's native value (a file descriptor on Linux, a SOCKET on Windows).
using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// Raised once, stays raised: every wait given it returns from then on.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void raise();
  Socket waitable() const { return read_; }

 private:
  Socket read_ = kNoSocket;
  Socket write_ = kNoSocket;
};

void close_socket(Socket socket);

// A TCP listener on 127.0.0.1 at a port the system picks (written to `port`).
Socket listen_on_loopback(std::uint16_t& port);
// The next connection (not inherited by child processes); kNoSocket on failure.
Socket accept_connection(Socket listener);

enum class Wait { Ready, Stopped, TimedOut, Failed };
// Waits until `socket` has something to read (or its peer has gone); no timeout waits for ever.
Wait wait_readable(Socket socket, const StopSignal& stop,
                   std::optional<std::chrono::milliseconds> timeout);
// Waits `duration` while the peer stays connected and quiet; false as soon as it goes away (or
// sends anything), or the server stops.
bool wait_while_connected(Socket socket, const StopSignal& stop,
                          std::chrono::milliseconds duration);

// One receive: the count, 0 when the peer has ended, negative on failure.
std::ptrdiff_t receive_some(Socket socket, char* buffer, std::size_t size);
// The whole of `bytes`; false once the peer is gone (never a signal).
bool send_all(Socket socket, std::string_view bytes);

// A UDP socket bound to `ip` (IPv4 or IPv6 text) at a port the system picks.
Socket bind_udp(const std::string& ip);
std::uint16_t bound_port(Socket socket);

// Where a datagram came from, held as the system's own address bytes.
struct Sender {
  std::array<std::byte, 128> address{};
  int length = 0;
};

// `ip` (IPv4 or IPv6 text) at port 0 in the system's own address bytes; throws on bad text.
// The same on both systems.
Sender address_of(const std::string& ip);
// One datagram into `buffer`; its size, negative on failure.
std::ptrdiff_t receive_datagram(Socket socket, char* buffer, std::size_t size, Sender& from);
void send_datagram(Socket socket, std::string_view bytes, const Sender& to);

}  // namespace zenthor::test::sockets

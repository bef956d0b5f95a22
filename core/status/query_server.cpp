/*
 * Asks one game server for its status over UDP. query_server resolves the address, binds a socket
 * of the same address family, and calls ask with the status request and then, if no usable answer
 * came, with the info request. ask sends once and waits for a single datagram, in short slices
 * when a stop is possible. read_answer accepts that datagram only when it comes from the server's
 * IP address, starts with the reply prefix and parses. A single 64 KiB buffer is reused for both
 * requests.
 */
#include "core/status/query_server.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/platform/udp_socket.hpp"
#include "core/status/status_reply.hpp"

namespace zenthor {

namespace {

using platform::SocketAddress;
using platform::UdpSocket;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A wait that may be stopped is done in slices this long, so that a stop is noticed quickly.
constexpr milliseconds kStopCheck{50};
// This is larger than any UDP payload, so a reply is never cut short.
constexpr std::size_t kDatagramBuffer = 65536;

// A stop and a silent server both leave status empty; only stopped tells them apart.
struct Asked {
  std::optional<ServerStatus> status;  // nothing: no usable answer
  bool stopped = false;
};

// The status in one received datagram, when it is a usable answer from `server`.
std::optional<ServerStatus> read_answer(std::span<const std::byte> bytes,
                                        const SocketAddress& sender, const SocketAddress& server,
                                        std::uint32_t ping) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Only the IP address is compared, so an answer sent from another port of the same host still
  // counts.
  if (!text.starts_with(kReplyPrefix) || !sender.same_ip(server)) return std::nullopt;
  auto status = parse_reply(text.substr(kReplyPrefix.size()), ping);
  if (!status) return std::nullopt;
  return std::move(*status);
}

// Sends `request` and waits up to `timeout` for one datagram.
Result<Asked> ask(UdpSocket& socket, const SocketAddress& server, std::string_view request,
                  std::chrono::nanoseconds timeout, const std::stop_token& stop,
                  std::vector<std::byte>& buffer) {
  if (auto sent = socket.send_to(platform::as_bytes(request), server); !sent) {
    return fail(Error::system(sent.error()));
  }
  const auto sent_at = steady_clock::now();
  // The deadline is rounded up to whole milliseconds, so a timeout of 1.2 ms waits until 2 ms
  // after the send.
  const auto deadline = sent_at + std::chrono::ceil<milliseconds>(timeout);
  // The first pass always receives, even when the timeout is zero or already past, because
  // set_receive_timeout raises any wait to at least 1 ms.
  for (bool first = true;; first = false) {
    const auto left = deadline - steady_clock::now();
    if (!first && left <= steady_clock::duration::zero()) return Asked{};
    const auto wait =
        stop.stop_possible() ? std::min<steady_clock::duration>(left, kStopCheck) : left;
    if (auto set = socket.set_receive_timeout(wait); !set) return fail(Error::system(set.error()));

    auto got = socket.receive_from(buffer);
    if (got) {
      // Ping runs from the send to the receipt of this datagram and is clamped to the uint32
      // range.
      const auto elapsed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - sent_at);
      const auto ping =
          static_cast<std::uint32_t>(std::clamp<milliseconds::rep>(elapsed.count(), 0, UINT32_MAX));
      // The first datagram decides the request: if it is unusable, the request ends with no status
      // instead of waiting for another datagram.
      return Asked{read_answer(std::span(buffer).first(got->size), got->sender, server, ping)};
    }
    if (got.error() != std::errc::timed_out) return Asked{};  // a failed receive is no answer
    // A stop is only checked after a slice has timed out, so a datagram that is already waiting is
    // still read first.
    if (stop.stop_requested()) return Asked{std::nullopt, true};
  }
}

}  // namespace

Result<ServerStatus> query_server(std::string_view address, std::chrono::nanoseconds timeout,
                                  std::stop_token stop) {
  const std::string text(address);
  auto resolved = platform::resolve_host_port(address);
  if (!resolved) return fail(Error::system(resolved.error()).context("resolve " + text));
  if (resolved->empty()) return fail("no address for " + text);
  // Only the first resolved address is asked, and the socket is bound to its family.
  const SocketAddress server = resolved->front();

  auto socket = UdpSocket::bind_any(server);
  if (!socket) return fail(Error::system(socket.error()));

  std::vector<std::byte> buffer(kDatagramBuffer);
  // A failed send or socket setting ends the whole query at once, while silence or an unusable
  // answer moves on to the info request.
  for (const std::string_view request : {kStatusRequest, kInfoRequest}) {
    auto asked = ask(*socket, server, request, timeout, stop, buffer);
    if (!asked) return fail(std::move(asked.error()));
    if (asked->stopped) return fail("status query stopped");
    if (asked->status) return std::move(*asked->status);
  }
  return fail("no reply from " + text);
}

}  // namespace zenthor

#pragma once

// A stand-in game server for status tests: listens on a loopback address (port chosen by the
// system) and answers the connectionless "getstatus" and "getinfo" requests with set replies,
// from its own port, from another port or from another loopback address. Written on the
// system's own sockets (test_sockets.hpp), apart from the launcher's socket code, so that it
// checks that code.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_sockets.hpp"

namespace zenthor::test {

class UdpStatusPeer {
 public:
  // Where a reply comes from.
  enum class From { ListeningPort, OtherPort, OtherAddress };

  struct Reply {
    std::string datagram;  // sent as is (the FF FF FF FF prefix included)
    From from = From::ListeningPort;
  };

  struct Options {
    std::string listen_ip = "127.0.0.1";
    std::string other_ip = "127.0.0.2";  // the sender for From::OtherAddress
    std::optional<Reply> status;         // nothing: "getstatus" goes unanswered
    std::optional<Reply> info;           // nothing: "getinfo" goes unanswered
  };

  explicit UdpStatusPeer(Options options);
  ~UdpStatusPeer();
  UdpStatusPeer(const UdpStatusPeer&) = delete;
  UdpStatusPeer& operator=(const UdpStatusPeer&) = delete;

  std::uint16_t port() const { return port_; }
  // "127.0.0.1:PORT", or "[::1]:PORT" for an IPv6 peer.
  std::string address() const;

  // The requests received so far, without their 4-byte prefix ("getstatus", "getinfo xxx").
  std::vector<std::string> requests() const;
  // Waits until `count` requests have arrived; false after `limit`.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const;

  // A reply datagram: the prefix, `header`, a line feed, `info`, a line feed, then each player
  // line followed by a line feed.
  static std::string reply(const std::string& header, const std::string& info,
                           const std::vector<std::string>& players = {});

 private:
  void serve();
  void answer(const Reply& reply, const sockets::Sender& to);

  Options options_;
  sockets::StopSignal stop_;
  sockets::Socket listening_ = sockets::kNoSocket;
  sockets::Socket other_port_ = sockets::kNoSocket;
  sockets::Socket other_address_ = sockets::kNoSocket;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace zenthor::test

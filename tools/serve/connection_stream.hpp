#pragma once

// One accepted connection as the web server library reads and writes it, with a time limit on
// each request head: a client that sends its request line and headers slower than that (say a
// byte a second) is cut off instead of holding a worker for as long as it likes.

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace zenthor::cli {

class ConnectionStream final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  // `stopping` (optional) ends a wait for the client early when the server shuts down.
  explicit ConnectionStream(socket_t sock, std::function<bool()> stopping = {})
      : sock_(sock), stopping_(std::move(stopping)) {}

  // The next request must arrive whole (its head; these requests have no body) by `deadline`.
  void start_request(Clock::time_point deadline) { deadline_ = deadline; }
  // Bytes already received and not yet read.
  bool has_buffered() const { return begin_ < end_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

 private:
  socket_t sock_;
  std::function<bool()> stopping_;
  Clock::time_point deadline_ = Clock::now();
  std::array<char, 4096> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Waits up to `timeout` for `sock` to have bytes (or an end) to read.
bool wait_readable(socket_t sock, std::chrono::milliseconds timeout);

}  // namespace zenthor::cli

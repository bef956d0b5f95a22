#include "tests/support/udp_status_peer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zenthor::test {

namespace {

constexpr std::string_view kPrefix = "\xFF\xFF\xFF\xFF";

[[noreturn]] void fail_with_errno(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A UDP socket bound to `ip` (IPv4 or IPv6 text) and a port the system picks.
int bound_socket(const std::string& ip) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (ip.find(':') != std::string::npos) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
    in6.sin6_family = AF_INET6;
    if (::inet_pton(AF_INET6, ip.c_str(), &in6.sin6_addr) != 1) {
      throw std::runtime_error("bad address " + ip);
    }
    length = sizeof in6;
  } else {
    auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
    in4.sin_family = AF_INET;
    if (::inet_pton(AF_INET, ip.c_str(), &in4.sin_addr) != 1) {
      throw std::runtime_error("bad address " + ip);
    }
    length = sizeof in4;
  }
  const int fd = ::socket(storage.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) fail_with_errno("socket");
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    ::close(fd);
    fail_with_errno("bind " + ip);
  }
  return fd;
}

std::uint16_t bound_port(int fd) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    fail_with_errno("getsockname");
  }
  return storage.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(storage).sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in&>(storage).sin_port);
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

UdpStatusPeer::UdpStatusPeer(Options options) : options_(std::move(options)) {
  listening_ = bound_socket(options_.listen_ip);
  port_ = bound_port(listening_);
  other_port_ = bound_socket(options_.listen_ip);
  const auto from_other_address = [](const std::optional<Reply>& r) {
    return r && r->from == From::OtherAddress;
  };
  if (from_other_address(options_.status) || from_other_address(options_.info)) {
    other_address_ = bound_socket(options_.other_ip);
  }
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) fail_with_errno("pipe2");
  stop_read_ = pipe_ends[0];
  stop_write_ = pipe_ends[1];
  thread_ = std::thread([this] { serve(); });
}

UdpStatusPeer::~UdpStatusPeer() {
  const char stop = 1;
  (void)!::write(stop_write_, &stop, 1);
  thread_.join();
  for (int* fd : {&listening_, &other_port_, &other_address_, &stop_read_, &stop_write_}) {
    close_fd(*fd);
  }
}

std::string UdpStatusPeer::address() const {
  const bool v6 = options_.listen_ip.find(':') != std::string::npos;
  const std::string port = std::to_string(port_);
  return v6 ? "[" + options_.listen_ip + "]:" + port : options_.listen_ip + ":" + port;
}

std::vector<std::string> UdpStatusPeer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool UdpStatusPeer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

std::string UdpStatusPeer::reply(const std::string& header, const std::string& info,
                                 const std::vector<std::string>& players) {
  std::string datagram = std::string(kPrefix) + header + "\n" + info + "\n";
  for (const auto& player : players) datagram += player + "\n";
  return datagram;
}

void UdpStatusPeer::serve() {
  std::vector<char> buffer(65536);
  for (;;) {
    pollfd watched[2] = {{listening_, POLLIN, 0}, {stop_read_, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    if ((watched[0].revents & POLLIN) == 0) continue;

    sockaddr_storage sender{};
    socklen_t sender_length = sizeof sender;
    const ssize_t got = ::recvfrom(listening_, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&sender), &sender_length);
    if (got < 0) continue;
    std::string request(buffer.data(), static_cast<std::size_t>(got));
    if (request.starts_with(kPrefix)) request.erase(0, kPrefix.size());

    const std::optional<Reply>* reply = nullptr;
    if (request == "getstatus") reply = &options_.status;
    if (request.starts_with("getinfo")) reply = &options_.info;
    // Recorded before the answer goes out: whoever got the answer finds the request listed.
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    arrived_.notify_all();
    if (reply && *reply) answer(**reply, &sender, sender_length);
  }
}

void UdpStatusPeer::answer(const Reply& reply, const void* to, unsigned to_length) {
  const int fd = reply.from == From::ListeningPort ? listening_
                 : reply.from == From::OtherPort   ? other_port_
                                                   : other_address_;
  (void)::sendto(fd, reply.datagram.data(), reply.datagram.size(), 0,
                 static_cast<const sockaddr*>(to), static_cast<socklen_t>(to_length));
}

}  // namespace zenthor::test

/*
 * A thread started in the constructor waits on the listening UDP socket. It records every request
 * under the mutex, notifies the condition variable, and answers status or info requests with the
 * set datagram, sent from the socket that the reply's From chooses. Tests read the records through
 * requests() and wait_for_requests(). The destructor raises the stop signal and joins the thread
 * before closing the sockets, so serve() never uses a closed socket.
 */
#include "tests/support/udp_status_peer.hpp"

namespace zenthor::test {

namespace {

constexpr std::string_view kPrefix = "\xFF\xFF\xFF\xFF";

}  // namespace

UdpStatusPeer::UdpStatusPeer(Options options) : options_(std::move(options)) {
  listening_ = sockets::bind_udp(options_.listen_ip);
  port_ = sockets::bound_port(listening_);
  // A second socket on the same address gets a different system-picked port, used for
  // From::OtherPort.
  other_port_ = sockets::bind_udp(options_.listen_ip);
  const auto from_other_address = [](const std::optional<Reply>& r) {
    return r && r->from == From::OtherAddress;
  };
  if (from_other_address(options_.status) || from_other_address(options_.info)) {
    // Bound only when some reply needs it; otherwise it stays kNoSocket, which close_socket()
    // skips.
    other_address_ = sockets::bind_udp(options_.other_ip);
  }
  // Started last, after every socket it reads has been set.
  thread_ = std::thread([this] { serve(); });
}

UdpStatusPeer::~UdpStatusPeer() {
  stop_.raise();
  thread_.join();
  for (sockets::Socket socket : {listening_, other_port_, other_address_}) {
    sockets::close_socket(socket);
  }
}

std::string UdpStatusPeer::address() const {
  const bool v6 = options_.listen_ip.find(':') != std::string::npos;
  const std::string port = std::to_string(port_);
  // For example, "::1" at port 5000 gives "[::1]:5000".
  return v6 ? "[" + options_.listen_ip + "]:" + port : options_.listen_ip + ":" + port;
}

std::vector<std::string> UdpStatusPeer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool UdpStatusPeer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // The predicate form rechecks after spurious wake-ups and returns the predicate's value once
  // `limit` runs out.
  return arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

std::string UdpStatusPeer::reply(const std::string& header, const std::string& info,
                                 const std::vector<std::string>& players) {
  // For example, header "h", info "i" and players {"a"} give the prefix, then "h\ni\na\n".
  std::string datagram = std::string(kPrefix) + header + "\n" + info + "\n";
  for (const auto& player : players) datagram += player + "\n";
  return datagram;
}

void UdpStatusPeer::serve() {
  // 64 KiB holds any UDP payload, so no datagram is cut short.
  std::vector<char> buffer(65536);
  for (;;) {
    const sockets::Wait ready = sockets::wait_readable(listening_, stop_, std::nullopt);
    if (ready == sockets::Wait::Stopped || ready == sockets::Wait::Failed) return;
    if (ready != sockets::Wait::Ready) continue;

    sockets::Sender sender;
    const std::ptrdiff_t got =
        sockets::receive_datagram(listening_, buffer.data(), buffer.size(), sender);
    if (got < 0) continue;
    std::string request(buffer.data(), static_cast<std::size_t>(got));
    // Requests without the prefix are recorded as they came.
    if (request.starts_with(kPrefix)) request.erase(0, kPrefix.size());

    const std::optional<Reply>* reply = nullptr;
    if (request == "getstatus") reply = &options_.status;
    // "getstatus" must match whole, while "getinfo" matches with anything after it, as in "getinfo
    // xxx". Any other request is recorded but not answered.
    if (request.starts_with("getinfo")) reply = &options_.info;
    // Recorded before the answer goes out: whoever got the answer finds the request listed.
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    arrived_.notify_all();
    // Answered only when the request matched and that reply is set.
    if (reply && *reply) answer(**reply, sender);
  }
}

void UdpStatusPeer::answer(const Reply& reply, const sockets::Sender& to) {
  const sockets::Socket from = reply.from == From::ListeningPort ? listening_
                               : reply.from == From::OtherPort   ? other_port_
                                                                 : other_address_;
  sockets::send_datagram(from, reply.datagram, to);
}

}  // namespace zenthor::test

#include "core/platform/udp_socket.hpp"

// Winsock's own header first: its extensions (mswsock.h) build on it.
// clang-format off
#include <winsock2.h>
#include <mswsock.h>
#include <ws2tcpip.h>
// clang-format on

#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "core/platform/host_port.hpp"
#include "core/platform/socket_raw.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {

struct NativeSocket {
  explicit NativeSocket(SOCKET owned) : socket(owned) {}
  NativeSocket(const NativeSocket&) = delete;
  NativeSocket& operator=(const NativeSocket&) = delete;
  ~NativeSocket() {
    if (socket != INVALID_SOCKET) ::closesocket(socket);
  }
  SOCKET socket = INVALID_SOCKET;
};

namespace {

class ResolverCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "resolver"; }
  std::string message(int code) const override {
    switch (static_cast<AddressTextError>(code)) {
      case AddressTextError::NotHostPort:
        return "invalid socket address";
      case AddressTextError::BadPort:
        return "invalid port value";
    }
    return std::system_category().message(code);  // getaddrinfo's codes are Winsock's
  }
};

std::error_code last_error() {
  return win32_error(static_cast<unsigned long>(::WSAGetLastError()));
}

std::error_code text_error(AddressTextError error) {
  return {static_cast<int>(error), resolver_category()};
}

// Winsock is started once for the process, on first use, and left running.
std::error_code start_winsock() {
  static const int started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return started == 0 ? std::error_code() : win32_error(static_cast<unsigned long>(started));
}

}  // namespace

const std::error_category& resolver_category() {
  static const ResolverCategory category;
  return category;
}

std::expected<std::vector<SocketAddress>, std::error_code> resolve_host_port(
    std::string_view text) {
  const auto parts = split_host_port(text);
  if (!parts) return std::unexpected(text_error(parts.error()));
  if (auto failed = start_winsock()) return std::unexpected(failed);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* found = nullptr;
  // The ANSI form: a host name that is not ASCII is refused by the resolver rather than guessed.
  const int rc = ::getaddrinfo(parts->host.c_str(), nullptr, &hints, &found);
  if (rc != 0) return std::unexpected(std::error_code(rc, resolver_category()));
  std::vector<SocketAddress> addresses;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (!entry->ai_addr) continue;
    if (auto address = from_raw(entry->ai_addr)) {
      addresses.push_back(address->with_port(parts->port));
    }
  }
  ::freeaddrinfo(found);
  return addresses;
}

std::expected<UdpSocket, std::error_code> UdpSocket::bind_any(const SocketAddress& family_of) {
  return bind(family_of.is_ipv6() ? SocketAddress::ipv6({}, 0) : SocketAddress::ipv4({}, 0));
}

std::expected<UdpSocket, std::error_code> UdpSocket::bind(const SocketAddress& local) {
  if (auto failed = start_winsock()) return std::unexpected(failed);
  const SOCKET handle = ::socket(local.is_ipv6() ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (handle == INVALID_SOCKET) return std::unexpected(last_error());
  UdpSocket socket(std::make_unique<NativeSocket>(handle));  // closes it on a failed bind
  // Made by socket() rather than WSASocketW(WSA_FLAG_NO_HANDLE_INHERIT), whose sockets Wine
  // lets a receive wait on past SO_RCVTIMEO; the programs this one starts must not inherit it.
  ::SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
  // A "port unreachable" answer to an earlier datagram would otherwise fail the next receive
  // (WSAECONNRESET); a status query treats a silent server and a closed port alike.
  BOOL report = FALSE;
  DWORD returned = 0;
  (void)::WSAIoctl(handle, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned,
                   nullptr, nullptr);
  const RawAddress raw = to_raw(local);
  if (::bind(handle, raw.get(), raw.length) != 0) return std::unexpected(last_error());
  return socket;
}

UdpSocket::UdpSocket(std::unique_ptr<NativeSocket> native) : native_(std::move(native)) {}
UdpSocket::UdpSocket(UdpSocket&& other) noexcept = default;
UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept = default;
UdpSocket::~UdpSocket() = default;

std::expected<SocketAddress, std::error_code> UdpSocket::local_address() const {
  sockaddr_storage storage{};
  int length = sizeof storage;
  if (::getsockname(native_->socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    return std::unexpected(last_error());
  }
  auto address = from_raw(reinterpret_cast<const sockaddr*>(&storage));
  if (!address) {
    return std::unexpected(std::make_error_code(std::errc::address_family_not_supported));
  }
  return *address;
}

std::expected<void, std::error_code> UdpSocket::set_receive_timeout(
    std::chrono::nanoseconds timeout) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  if (ms < 1) ms = 1;
  // Winsock takes the time-out as a DWORD of milliseconds.
  const DWORD limit = static_cast<DWORD>(std::min<long long>(ms, 0x7fffffff));
  if (::setsockopt(native_->socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
                   sizeof limit) != 0) {
    return std::unexpected(last_error());
  }
  return {};
}

std::expected<void, std::error_code> UdpSocket::send_to(std::span<const std::byte> bytes,
                                                        const SocketAddress& to) {
  const RawAddress raw = to_raw(to);
  const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7fffffff));
  if (::sendto(native_->socket, reinterpret_cast<const char*>(bytes.data()), size, 0, raw.get(),
               raw.length) == SOCKET_ERROR) {
    return std::unexpected(last_error());
  }
  return {};
}

std::expected<UdpSocket::Datagram, std::error_code> UdpSocket::receive_from(
    std::span<std::byte> buffer) {
  sockaddr_storage storage{};
  int length = sizeof storage;
  const int size = static_cast<int>(std::min<std::size_t>(buffer.size(), 0x7fffffff));
  const int got = ::recvfrom(native_->socket, reinterpret_cast<char*>(buffer.data()), size, 0,
                             reinterpret_cast<sockaddr*>(&storage), &length);
  std::size_t received = 0;
  if (got != SOCKET_ERROR) {
    received = static_cast<std::size_t>(got);
  } else {
    const int error = ::WSAGetLastError();
    if (error == WSAETIMEDOUT) return std::unexpected(std::make_error_code(std::errc::timed_out));
    // A datagram longer than the buffer: Winsock fills the buffer and reports the cut.
    if (error != WSAEMSGSIZE)
      return std::unexpected(win32_error(static_cast<unsigned long>(error)));
    received = static_cast<std::size_t>(size);
  }
  auto sender = from_raw(reinterpret_cast<const sockaddr*>(&storage));
  return Datagram{received, sender.value_or(SocketAddress())};
}

}  // namespace zenthor::platform

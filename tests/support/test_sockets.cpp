// What the test sockets do the same on both systems.

#include "tests/support/test_sockets.hpp"

#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstring>
#include <stdexcept>

namespace zenthor::test::sockets {

Sender address_of(const std::string& ip) {
  sockaddr_storage storage{};
  int length = 0;
  // Any colon marks IPv6 text such as "::1", since dotted IPv4 text has none.
  if (ip.find(':') != std::string::npos) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
    in6.sin6_family = AF_INET6;
    if (::inet_pton(AF_INET6, ip.c_str(), &in6.sin6_addr) != 1) {
      throw std::runtime_error("bad address " + ip);
    }
    // bind() and sendto() expect the family's own structure size, not the size of the storage.
    length = sizeof in6;
  } else {
    auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
    in4.sin_family = AF_INET;
    if (::inet_pton(AF_INET, ip.c_str(), &in4.sin_addr) != 1) {
      throw std::runtime_error("bad address " + ip);
    }
    length = sizeof in4;
  }
  // The port stays 0 from the zeroed storage, so binding this address lets the system pick one.
  // The assertion keeps the whole storage fitting in the array it is copied into.
  static_assert(sizeof(Sender{}.address) >= sizeof(sockaddr_storage));
  Sender address;
  std::memcpy(address.address.data(), &storage, sizeof storage);
  address.length = length;
  return address;
}

}  // namespace zenthor::test::sockets

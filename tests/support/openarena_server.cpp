/*
 * Starts OpenArena's dedicated server as a child process on loopback, with its own temporary home
 * folder and a UDP port picked just before launch. program() looks for an installed binary in two
 * fixed places. The constructor takes a free port first, then builds a shell command line that
 * sends the server's standard error to /dev/null, and appends the caller's settings after its own.
 * address() gives the text a client uses to query the server.
 */
#include "tests/support/openarena_server.hpp"

#include <unistd.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zenthor::test {

namespace {

// A UDP port on 127.0.0.1 that was free a moment ago.
std::uint16_t free_udp_port() {
  // Binding port 0 (the address is zero-initialised) lets the system choose. The socket is closed
  // before returning, so another program could take the port before the server binds it.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  // 0 means no port was found; the constructor reports that as a non-fatal test failure and still
  // starts the server.
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace

std::optional<std::filesystem::path> OpenArenaServer::program() {
  for (const char* candidate : {"/usr/games/openarena-server", "/usr/bin/openarena-server"}) {
    if (std::filesystem::exists(candidate)) return std::filesystem::path(candidate);
  }
  return std::nullopt;
}

OpenArenaServer::OpenArenaServer(const std::filesystem::path& program,
                                 const std::vector<std::string>& settings)
    : port_(free_udp_port()) {
  EXPECT_NE(port_, 0);
  // The server logs to its standard error: kept out of the test's output.
  std::vector<std::string> argv{"/bin/sh",
                                "-c",
                                "exec \"$0\" \"$@\" 2>/dev/null",
                                program.string(),
                                "+set",
                                "dedicated",
                                "1",
                                "+set",
                                "net_ip",
                                "127.0.0.1",
                                "+set",
                                "net_port",
                                std::to_string(port_),
                                "+set",
                                "sv_master1",
                                "",
                                "+set",
                                "sv_master2",
                                "",
                                "+set",
                                "sv_master3",
                                "",
                                "+set",
                                "fs_homepath",
                                home_.path().string()};
  // The settings come after the fixed ones, so a later "+set" of the same name is read after the
  // built-in value.
  argv.insert(argv.end(), settings.begin(), settings.end());
  process_ = std::make_unique<ChildProcess>(
      argv, std::vector<std::pair<std::string, std::string>>{{"HOME", home_.path().string()}});
}

std::string OpenArenaServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

}  // namespace zenthor::test

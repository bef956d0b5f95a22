// The Host names zenthor-serve answers: its own, never one a web page chose (DNS rebinding).

#include "tools/serve/own_host.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zenthor::test {
namespace {

TEST(OwnHostTest, OnlyLocalhostAndTheBoundAddressWithItsPort) {
  struct Case {
    std::string host;
    bool answered;
  };
  for (const Case& c : {
           Case{"127.0.0.1:28980", true},
           Case{"127.0.0.1", true},
           Case{"localhost:28980", true},
           Case{"LocalHost", true},
           Case{"localhost", true},
           Case{"127.0.0.1:28981", false},  // another port: not this server
           Case{"127.0.0.1:", false},
           Case{"localhost:0", false},
           Case{"rebind.example.net:28980", false},
           Case{"localhost.example.net", false},
           Case{"127.0.0.1.nip.io:28980", false},
           Case{"127.0.0.2:28980", false},
           Case{"[::1]:28980", false},
           Case{"0x7f000001:28980", false},
           Case{"", false},
       }) {
    EXPECT_EQ(cli::names_this_server(c.host, 28980), c.answered) << "Host: " << c.host;
  }
}

}  // namespace
}  // namespace zenthor::test

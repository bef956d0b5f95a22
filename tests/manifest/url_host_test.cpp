#include "core/manifest/url_host.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zenthor {
namespace {

// What libcurl connects to: its own reading of the URL, which is what the rules judge.
TEST(UrlHostTest, LibcurlHostIsTheHostLibcurlConnectsTo) {
  struct Case {
    std::string url;
    std::string host;  // or the error's message
  };
  const Case cases[] = {
      {"https://files.example.com/zenthor", "files.example.com"},
      {"HTTPS://Files.Example.com:8443/z?v=1", "Files.Example.com"},
      {"https://user:pw@files.example.com/z", "files.example.com"},
      {"https://127.0.0.%31/m", "127.0.0.1"},
      {"https://%6c%6f%63%61%6c%68%6f%73%74/m", "localhost"},
      {"https://127.1/m", "127.0.0.1"},
      {"https://2130706433/m", "127.0.0.1"},
      {"https://0x7f000001/m", "127.0.0.1"},
      {"https://0177.0.0.1/m", "127.0.0.1"},
      {"http://[::1]:28980/m", "[::1]"},
      {"https://files!.example.com/m", "invalid download URL host"},
      {"https://[::g]/m", "invalid download URL host"},
      {"https://", "invalid download URL host"},
      {"https://files.example.com:99999/m", "invalid download URL"},
  };
  for (const Case& c : cases) {
    const Result<std::string> host = libcurl_host(c.url);
    EXPECT_EQ(host ? *host : host.error().to_string(), c.host) << c.url;
  }
}

TEST(UrlHostTest, WrittenHostIsTakenFromTheTextAlone) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://files.example.com/zenthor", "files.example.com"},
      {"https://files.example.com:8443", "files.example.com"},
      {"https://files.example.com?v=1", "files.example.com"},
      {"https://a@b@files.example.com/z", "files.example.com"},
      {"https://[fe80::1%25eth0]:8443/z", "[fe80::1%25eth0]"},
      {"https://[::1", "[::1"},
      {"https://\xef\xbd\x8c\xef\xbd\x8f/m", "\xef\xbd\x8c\xef\xbd\x8f"},
      {"https://", ""},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(written_host(url), host) << url;

  EXPECT_FALSE(is_encoded_host("files.example.com"));
  EXPECT_FALSE(is_encoded_host("[::1]"));
  EXPECT_TRUE(is_encoded_host("127.0.0.%31"));
  EXPECT_TRUE(
      is_encoded_host("b\xc3\xbc"
                      "cher.example"));
}

}  // namespace
}  // namespace zenthor

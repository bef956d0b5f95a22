/*
 * Pins down three readings of a download URL's host. libcurl_host returns the host libcurl itself
 * parses out, or an error. is_plain_host says when the written text can be used without asking
 * libcurl. written_host cuts the host from the text alone, and is_encoded_host flags a host that
 * libcurl could read differently from how it is written. The second test ties them together by
 * feeding every plain host back through libcurl.
 */
#include "core/manifest/url_host.hpp"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace zenthor {
namespace {

// What libcurl connects to: its own reading of the URL, which is what the rules judge.
TEST(UrlHostTest, LibcurlHostIsTheHostLibcurlConnectsTo) {
  struct Case {
    std::string url;
    std::string host;  // or the error's message
  };
  // libcurl decodes percent escapes and turns short, decimal, hex and octal IPv4 forms into a
  // dotted quad. It keeps the letter case and drops the user info and port. A bad host and a port
  // out of range give different messages.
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
    // One column holds either the host or the error text, so each row is a single comparison.
    EXPECT_EQ(host ? *host : host.error().to_string(), c.host) << c.url;
  }
}

// A plain host is taken as written without asking libcurl, so it must be exactly what libcurl
// reads; every other host goes to libcurl.
TEST(UrlHostTest, APlainHostIsWhatLibcurlReadsToo) {
  // Plain means letters, digits and inner hyphens in labels of at most 63 characters, or a dotted
  // quad of 0 to 255 with no leading zeros. A last label made only of digits or a hex number is
  // refused, though 0x7f.example passes. A trailing dot, an empty label, an underscore, brackets
  // and the empty text are also refused.
  const std::pair<std::string, bool> cases[] = {
      {"files.example.com", true},
      {"Files.Example.COM", true},
      {"localhost", true},
      {"LOCALHOST", true},
      {"a-b.c9.example", true},
      {"0x7f.example", true},
      {"127.0.0.1", true},
      {"10.200.0.255", true},
      {"255.255.255.255", true},
      {"127.1", false},
      {"2130706433", false},
      {"0x7f000001", false},
      {"0177.0.0.1", false},
      {"127.0.0.01", false},
      {"127.0.0.256", false},
      {"1.2.3.4.5", false},
      {"1.2.3.4x", false},
      {"example.123", false},
      {"example.0x7f", false},
      {"example.com.", false},
      {"a..b", false},
      {"-a.example", false},
      {"a-.example", false},
      {"files!.example.com", false},
      {"under_score.example", false},
      {"[::1]", false},
      {"", false},
      {std::string(64, 'a') + ".example", false},
  };
  for (const auto& [host, plain] : cases) {
    EXPECT_EQ(is_plain_host(host), plain) << host;
    // A host that is not plain makes no promise about what libcurl reads, so only plain hosts are
    // sent back through it.
    if (!plain) continue;
    const Result<std::string> read = libcurl_host("https://" + host + ":443/m");
    ASSERT_TRUE(read) << host << ": " << read.error().to_string();
    EXPECT_EQ(*read, host) << "libcurl reads the plain host as written";
  }
}

TEST(UrlHostTest, WrittenHostIsTakenFromTheTextAlone) {
  // The host follows the last @ and stops at a colon, slash or question mark. Brackets are kept
  // together with the colons and zone inside them, and an unclosed bracket runs to the end. Bytes
  // beyond ASCII come back unchanged.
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

  // Bracketed IPv6 is not encoded. A percent escape or any byte beyond ASCII is.
  EXPECT_FALSE(is_encoded_host("files.example.com"));
  EXPECT_FALSE(is_encoded_host("[::1]"));
  EXPECT_TRUE(is_encoded_host("127.0.0.%31"));
  EXPECT_TRUE(
      is_encoded_host("b\xc3\xbc"
                      "cher.example"));
}

}  // namespace
}  // namespace zenthor

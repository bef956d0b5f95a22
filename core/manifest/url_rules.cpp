// The rules for where the launcher may download from: mirrors, the file list URL and the
// executables of launcher and CoD4x updates. Plain HTTP is only allowed when everything stays
// on this machine (a loopback IP literal in a list that is not public). Hosts are judged as
// libcurl reads them, since libcurl is what connects.

#include <string>
#include <string_view>

#include "core/manifest/ip_literal.hpp"
#include "core/manifest/rules.hpp"
#include "core/manifest/text_classes.hpp"
#include "core/manifest/uri.hpp"
#include "core/manifest/url_host.hpp"

namespace zenthor {

namespace {

bool is_web_source(std::string_view text) {
  return text::istarts_with_ascii(text, "http://") || text::istarts_with_ascii(text, "https://");
}

// Host names are never loopback here, localhost included: it may resolve anywhere.
bool names_localhost(std::string_view host) {
  return text::iequals_ascii(host, "localhost") || text::iends_with_ascii(host, ".localhost");
}

// Whether a public list would reach this machine through `host`: a loopback host, the
// unspecified addresses (connecting to 0.0.0.0 or :: reaches this machine) and the
// IPv4-compatible or IPv4-mapped IPv6 forms of those IPv4 addresses.
bool reaches_this_machine(std::string_view host) {
  if (is_loopback_host(host)) return true;
  auto counts = [](const ip::Ipv4& a) {
    return a[0] == 127 || (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0);
  };
  if (const auto v4 = ip::parse_ipv4(host)) return counts(*v4);
  if (const auto v6 = ip::parse_ipv6(host)) {
    const ip::Ipv6& a = *v6;
    for (int i = 0; i < 10; ++i) {
      if (a[i] != 0) return false;
    }
    const bool compatible = a[10] == 0 && a[11] == 0;
    const bool mapped = a[10] == 0xFF && a[11] == 0xFF;
    return (compatible || mapped) && counts({a[12], a[13], a[14], a[15]});
  }
  return false;
}

// A name ending in a number is an IPv4 address in a form other than plain dotted decimal, which
// the rules here cannot judge ("127.1" connects to 127.0.0.1). Bracketed IPv6 literals are fine.
bool is_disguised_ipv4(const uri::Authority& authority) {
  if (authority.bracketed) return false;
  std::string_view host = authority.host;
  while (host.ends_with('.')) host.remove_suffix(1);
  return ip::ends_in_number(host) && !ip::parse_ipv4(host);
}

Status check_local_source(std::string_view text, bool is_public) {
  if (!is_public && (text.find("://") == std::string_view::npos || text.starts_with("file://"))) {
    return {};
  }
  return fail("a public download must use HTTPS");
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  if (host.starts_with('[')) host.remove_prefix(1);
  if (host.ends_with(']')) host.remove_suffix(1);
  if (const auto v4 = ip::parse_ipv4(host)) return (*v4)[0] == 127;
  if (const auto v6 = ip::parse_ipv6(host)) {
    const ip::Ipv6& a = *v6;
    bool first_ten_zero = true;
    for (int i = 0; i < 10; ++i) first_ten_zero = first_ten_zero && a[i] == 0;
    if (!first_ten_zero) return false;
    const bool is_one =
        a[10] == 0 && a[11] == 0 && a[12] == 0 && a[13] == 0 && a[14] == 0 && a[15] == 1;
    const bool is_mapped_loopback = a[10] == 0xFF && a[11] == 0xFF && a[12] == 127;
    return is_one || is_mapped_loopback;
  }
  return false;
}

bool is_public_source(std::string_view url) {
  if (!is_web_source(url)) return false;
  const auto uri = uri::parse_uri(url);
  if (!uri || !uri->authority || uri->authority->text.empty()) return true;
  return !is_loopback_host(uri->authority->bare_host());
}

Status check_download_url(std::string_view url, bool is_public, bool allow_query) {
  if (url.empty() || text::starts_with_white_space(url) || text::ends_with_white_space(url) ||
      text::contains_control(url)) {
    return fail("invalid file source");
  }
  if (!is_web_source(url)) return check_local_source(url, is_public);

  if (url.find('#') != std::string_view::npos || url.find('\\') != std::string_view::npos ||
      text::contains_white_space(url)) {
    return fail("invalid download URL");
  }
  // Before the grammar, which refuses non-ASCII text as a whole: the host is the problem.
  if (is_encoded_host(written_host(url))) return fail("invalid download URL host");
  const auto uri = uri::parse_uri(url);
  if (!uri) return fail("invalid download URL");
  // "https:///x" has an empty authority, which names no host at all.
  if (!uri->authority || uri->authority->text.empty()) return fail("download URL needs a host");
  const uri::Authority& authority = *uri->authority;
  if (authority.text.find('@') != std::string_view::npos || authority.host.empty()) {
    return fail("download URL credentials are not allowed");
  }
  if (!allow_query && uri->query) return fail("download URL must not contain a query");

  if (is_disguised_ipv4(authority)) return fail("invalid download URL host");

  // A plain host is what libcurl reads too; a check of a local list then loads no HTTP library.
  const Result<std::string> connected =
      is_plain_host(authority.host) ? std::string(authority.host) : libcurl_host(url);
  if (!connected) return fail(connected.error());
  std::string_view host = *connected;
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  if (text::iequals_ascii(uri->scheme, "https")) {
    if (!is_public) return {};
    std::string_view trimmed = host;
    while (trimmed.ends_with('.')) trimmed.remove_suffix(1);
    if (reaches_this_machine(host) || reaches_this_machine(trimmed) || names_localhost(trimmed)) {
      return fail("public manifest cannot use a loopback download");
    }
    return {};
  }
  if (text::iequals_ascii(uri->scheme, "http")) {
    if (is_loopback_host(host) && !is_public) return {};
    return fail("public file downloads require HTTPS");
  }
  return fail("unsupported download URL scheme");
}

Status check_executable_download(std::string_view url, std::string_view sha256, bool is_public) {
  if (auto status = check_download_url(url, is_public, false); !status) return status;
  if (!is_sha256_hex(sha256)) return fail("invalid SHA256 digest");
  const std::size_t last_separator = url.find_last_of("/\\");
  const std::string_view name =
      last_separator == std::string_view::npos ? url : url.substr(last_separator + 1);
  if (auto status = check_file_name(name); !status) return status;
  if (!text::iends_with_ascii(name, ".exe")) {
    return fail("launcher and CoD4x updates must be executable files");
  }
  return {};
}

}  // namespace zenthor

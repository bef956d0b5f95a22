/*
 * Finds the host of a web URL in two ways: written_host slices it from the raw text without
 * checking any grammar, and libcurl_host asks libcurl's URL API for the host it would connect to.
 * is_encoded_host and is_plain_host judge the written slice. is_plain_host walks the dot-separated
 * labels through all_labels and accepts either four decimal octets or a name whose last label
 * starts with a letter, so a caller can skip loading libcurl when it holds.
 */
#include "core/manifest/url_host.hpp"

#include <memory>
#include <string>

#include "core/manifest/curl_library.hpp"

namespace zenthor {

std::string_view written_host(std::string_view url) {
  const std::size_t start = url.find("//");
  if (start == std::string_view::npos) return {};
  std::string_view authority = url.substr(start + 2);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // rfind takes the last "@", so everything before it counts as credentials: "u:p@h:80" leaves
  // "h:80".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    // A bracket that is never closed gives back the rest of the authority unchanged.
    return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
  }
  // With no port, find returns npos and the whole remainder is kept: "example.com:443" gives
  // "example.com".
  return authority.substr(0, authority.find(':'));
}

bool is_encoded_host(std::string_view host) {
  for (const char c : host) {
    if (c == '%' || static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Each label of `host` in turn; false as soon as `take` refuses one.
template <typename Take>
bool all_labels(std::string_view host, Take take) {
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    // For the last label dot is npos, so substr takes the rest and the flag is true; an empty host
    // yields one empty label.
    if (!take(host.substr(start, dot == std::string_view::npos ? dot : dot - start),
              dot == std::string_view::npos)) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool is_dotted_decimal(std::string_view host) {
  std::size_t parts = 0;
  const bool decimal = all_labels(host, [&parts](std::string_view part, bool) {
    ++parts;
    // Refuses leading zeros such as "01" and parts over three digits; "256" is caught by the value
    // check and "0x7f" by the digit check.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0')) return false;
    unsigned value = 0;
    for (const char c : part) {
      if (!is_ascii_digit(c)) return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 255;
  });
  // "1.2.3" passes every label but fails here with three parts.
  return decimal && parts == 4;
}

bool is_plain_name(std::string_view host) {
  return all_labels(host, [](std::string_view label, bool last) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return false;
    }
    if (last && !is_ascii_letter(label.front())) return false;
    for (const char c : label) {
      if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-') return false;
    }
    return true;
  });
}

}  // namespace

bool is_plain_host(std::string_view host) {
  return !host.empty() && host.size() <= 253 && (is_dotted_decimal(host) || is_plain_name(host));
}

Result<std::string> libcurl_host(std::string_view url) {
  auto library = curl_library();
  if (!library) return fail(std::move(library.error()));
  const CurlLibrary& curl = **library;

  // The deleter holds curl by reference; library is declared first, so it outlives the handle.
  const auto cleanup = [&curl](CURLU* handle) { curl.url_cleanup(handle); };
  const std::unique_ptr<CURLU, decltype(cleanup)> handle(curl.url(), cleanup);
  if (!handle) return fail("out of memory");
  // The copy gives libcurl a NUL-terminated string, which a string_view need not be.
  switch (curl.url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0)) {
    case CURLUE_OK:
      break;
    case CURLUE_OUT_OF_MEMORY:
      return fail("out of memory");
    case CURLUE_NO_HOST:
    case CURLUE_BAD_HOSTNAME:
    case CURLUE_BAD_IPV6:
      return fail("invalid download URL host");
    default:
      return fail("invalid download URL");
  }
  char* host = nullptr;
  if (curl.url_get(handle.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr) {
    return fail("invalid download URL host");
  }
  // The host buffer belongs to libcurl, so it is copied before being freed.
  std::string copy(host);
  curl.free(host);
  return copy;
}

}  // namespace zenthor

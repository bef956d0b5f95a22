#include "core/manifest/url_host.hpp"

#include <memory>

#include "core/manifest/curl_library.hpp"

namespace zenthor {

std::string_view written_host(std::string_view url) {
  const std::size_t start = url.find("//");
  if (start == std::string_view::npos) return {};
  std::string_view authority = url.substr(start + 2);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

bool is_encoded_host(std::string_view host) {
  for (const char c : host) {
    if (c == '%' || static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

Result<std::string> libcurl_host(std::string_view url) {
  auto library = curl_library();
  if (!library) return fail(std::move(library.error()));
  const CurlLibrary& curl = **library;

  const auto cleanup = [&curl](CURLU* handle) { curl.url_cleanup(handle); };
  const std::unique_ptr<CURLU, decltype(cleanup)> handle(curl.url(), cleanup);
  if (!handle) return fail("out of memory");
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
  std::string copy(host);
  curl.free(host);
  return copy;
}

}  // namespace zenthor

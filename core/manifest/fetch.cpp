// Bringing the file list in: from a web address or a local file, through every rule.

#include "core/manifest/fetch.hpp"

#include <string>

#include <fmt/format.h>

#include "core/foundation/file_io.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/rules.hpp"
#include "core/manifest/source.hpp"

namespace zenthor {

namespace {

// A file list is small; a body beyond this is a broken or hostile host.
constexpr std::size_t kMaxBodyBytes = 10 * 1024 * 1024;

Result<std::string> download_body(const std::string& url, const HttpClientProfile& http) {
  HttpClient client(http);
  std::string body;
  long status = 0;
  bool too_long = false;
  HttpRequest request;
  request.url = url;
  request.on_status = [&](long code) {
    status = code;
    return code == 200;  // another status is the answer; its body is not needed
  };
  request.on_body = [&](std::string_view block) {
    if (block.size() > kMaxBodyBytes - body.size()) {
      too_long = true;
      return false;
    }
    body.append(block);
    return true;
  };

  Result<long> response = client.get(request);
  if (too_long) {
    return fail(Error(fmt::format("body is larger than {} bytes", kMaxBodyBytes))
                    .context("read manifest body"));
  }
  if (!response) {
    // Once a 200 status is in, what fails is reading the body.
    const char* context = status == 200 ? "read manifest body" : nullptr;
    if (context) return fail(std::move(response.error()).context(context));
    return fail(std::move(response.error()).context("GET " + url));
  }
  if (*response != 200) return fail(fmt::format("GET {} returned HTTP {}", url, *response));
  return body;
}

}  // namespace

Result<Manifest> fetch_manifest(std::string_view url, const HttpClientProfile& http) {
  if (auto status = check_download_url(url, false, true); !status) {
    return fail(std::move(status.error()));
  }
  const Source source = classify_source(url);
  Result<std::string> bytes = source.kind == SourceKind::Local
                                  ? read_file(source.location)
                                  : download_body(source.location, http);
  if (!bytes) return fail(std::move(bytes.error()));

  Result<Manifest> manifest = parse_manifest(*bytes);
  if (!manifest) return manifest;
  // parse_manifest judged the mirrors as for a local list; a public list must do more.
  if (auto status = check_download_sources(*manifest, is_public_source(url)); !status) {
    return fail(std::move(status.error()));
  }
  return manifest;
}

}  // namespace zenthor

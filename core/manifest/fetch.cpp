// Bringing the file list in: from a web address or a local file, through every rule.

#include "core/manifest/fetch.hpp"

#include <string>

#include <fmt/format.h>

#include "core/foundation/file_io.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/list_signature.hpp"
#include "core/manifest/rules.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace {

// A file list is small; a body beyond this is a broken or hostile host.
constexpr std::size_t kMaxBodyBytes = 10 * 1024 * 1024;
// A signature line is under 100 bytes.
constexpr std::size_t kMaxSignatureBytes = 1024;

// Streams a GET into a string capped at max_bytes. Any status other than 200 becomes an error
// naming the URL and the status, and a body over the cap becomes an error of its own.
Result<std::string> download_body(const std::string& url, const HttpClientProfile& http,
                                  std::size_t max_bytes = kMaxBodyBytes) {
  HttpClient client(http);
  std::string body;
  long status = 0;
  bool too_long = false;
  HttpRequest request;
  request.url = url;
  request.on_status = [&](long code) {
    status = code;
    // Returning false makes get() stop before the body and still return the status, which the
    // check after the call turns into an error.
    return code == 200;  // another status is the answer; its body is not needed
  };
  request.on_body = [&](std::string_view block) {
    // Comparing with the room that is left, rather than adding, keeps the sum from overflowing,
    // since body.size() never exceeds max_bytes. With a 1024 cap and 1000 bytes held, a 30-byte
    // block is refused because 30 > 24.
    if (block.size() > max_bytes - body.size()) {
      too_long = true;
      return false;
    }
    body.append(block);
    return true;
  };

  Result<long> response = client.get(request);
  // Checked before the response, because the abort from on_body also makes get() fail (with
  // "aborted"); this reports the size as the reason instead.
  if (too_long) {
    return fail(Error(fmt::format("body is larger than {} bytes", max_bytes))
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

// A web signature goes through the same download path with a 1 KiB cap. A local one is read whole
// and refused afterwards if it is larger.
Result<std::string> read_signature(const ListSource& source, const HttpClientProfile& http) {
  const std::string& location = source.signature_location;
  if (source.kind == SourceKind::Web) return download_body(location, http, kMaxSignatureBytes);
  Result<std::string> text = read_file(platform::path_from_utf8(location));
  if (text && text->size() > kMaxSignatureBytes) {
    return fail(fmt::format("{} is larger than {} bytes", location, kMaxSignatureBytes));
  }
  return text;
}

Result<std::string> read_list_bytes(const ListSource& source, const HttpClientProfile& http) {
  // The address's own rule is applied before anything is read, for a local list as well as a web
  // one.
  if (auto status = check_download_url(source.url, false, true); !status) {
    return fail(std::move(status.error()));
  }
  return source.local_path ? read_file(*source.local_path) : download_body(source.location, http);
}

Result<Manifest> read_list(const ListSource& source, const std::string& bytes) {
  Result<Manifest> manifest = parse_manifest(bytes);
  if (!manifest) return manifest;
  // parse_manifest judged the mirrors as for a local list; a public list must do more.
  if (auto status = check_download_sources(*manifest, source.is_public); !status) {
    return fail(std::move(status.error()));
  }
  return manifest;
}

}  // namespace

Result<Manifest> fetch_manifest(const ListSource& source, const HttpClientProfile& http) {
  Result<std::string> bytes = read_list_bytes(source, http);
  if (!bytes) return fail(std::move(bytes.error()));
  return read_list(source, *bytes);
}

Result<SignedList> fetch_signed_manifest(const ListSource& source, const HttpClientProfile& http) {
  // A missing key is passed on as an empty view, so it goes through the same check, and gets the
  // same message, as a broken key.
  const std::string_view public_key = source.public_key ? *source.public_key : std::string_view();
  if (auto usable = check_list_public_key(public_key); !usable) {
    return fail(std::move(usable.error()).context("the configured file list key is not valid"));
  }
  // The key is checked first, then the list, then the signature, so nothing is fetched for an
  // unusable key.
  Result<std::string> bytes = read_list_bytes(source, http);
  if (!bytes) return fail(std::move(bytes.error()));
  Result<std::string> signature = read_signature(source, http);
  if (!signature) return fail(std::move(signature.error()).context("file list is not signed"));

  // An error means the key or the cryptography failed. A false means the signature is not the
  // key's signature over exactly these bytes.
  Result<bool> verified = verify_list(public_key, *bytes, *signature);
  if (!verified) {
    return fail(std::move(verified.error()).context("the configured file list key is not valid"));
  }
  if (!*verified) return fail("file list signature does not verify");

  // The list is parsed only after the check, from the very bytes that were verified; those bytes
  // go back with their signature, unchanged.
  Result<Manifest> manifest = read_list(source, *bytes);
  if (!manifest) return fail(std::move(manifest.error()));
  return SignedList{std::move(*manifest), {std::move(*bytes), std::move(*signature)}};
}

}  // namespace zenthor

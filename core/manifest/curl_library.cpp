#include "core/manifest/curl_library.hpp"

namespace zenthor {

namespace {

Result<CurlLibrary> load() {
  auto curl = platform::bind_functions<CurlLibrary>({platform::SystemLibrary::Curl});
  if (!curl) return fail(Error(curl.error()).context("load the HTTP library"));
  // Not thread-safe by curl's own rules; the static initialiser below runs it exactly once.
  if (curl->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return fail(Error("its set-up failed").context("load the HTTP library"));
  }
  return *curl;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  static const Result<CurlLibrary> loaded = load();
  if (!loaded) return fail(loaded.error());
  return &*loaded;
}

}  // namespace zenthor

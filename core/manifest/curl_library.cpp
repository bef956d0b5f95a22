#include "core/manifest/curl_library.hpp"

#include "core/platform/shared_library.hpp"

namespace zenthor {

namespace {

Result<CurlLibrary> load() {
  auto library = platform::load_system_library(platform::SystemLibrary::Curl);
  if (!library) return fail(Error(library.error()).context("load the HTTP library"));

  CurlLibrary curl;
  const bool complete = library->bind("curl_global_init", curl.global_init) &&
                        library->bind("curl_easy_init", curl.easy_init) &&
                        library->bind("curl_easy_cleanup", curl.easy_cleanup) &&
                        library->bind("curl_easy_reset", curl.easy_reset) &&
                        library->bind("curl_easy_setopt", curl.easy_setopt) &&
                        library->bind("curl_easy_getinfo", curl.easy_getinfo) &&
                        library->bind("curl_easy_perform", curl.easy_perform) &&
                        library->bind("curl_easy_strerror", curl.easy_strerror) &&
                        library->bind("curl_slist_append", curl.slist_append) &&
                        library->bind("curl_slist_free_all", curl.slist_free_all);
  // The URL API: the rules read a URL's host with libcurl's own parser.
  const bool has_url_api =
      library->bind("curl_url", curl.url) && library->bind("curl_url_set", curl.url_set) &&
      library->bind("curl_url_get", curl.url_get) &&
      library->bind("curl_url_cleanup", curl.url_cleanup) && library->bind("curl_free", curl.free);
  if (!complete || !has_url_api) {
    return fail(Error(library->file_name() + " lacks functions this program needs")
                    .context("load the HTTP library"));
  }
  // Not thread-safe by curl's own rules; the static initialiser below runs it exactly once.
  if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return fail(Error("its set-up failed").context("load the HTTP library"));
  }
  return curl;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  static const Result<CurlLibrary> loaded = load();
  if (!loaded) return fail(loaded.error());
  return &*loaded;
}

}  // namespace zenthor

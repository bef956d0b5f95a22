// libcurl linked into the program (the Windows build carries its own static libcurl): the table
// points at the linked functions, and the global set-up still runs once, on first use.

#include "core/manifest/curl_library.hpp"

namespace zenthor {

namespace {

Result<CurlLibrary> start() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return fail(Error("its set-up failed").context("load the HTTP library"));
  }
  CurlLibrary curl;
  curl.global_init = &curl_global_init;
  curl.easy_init = &curl_easy_init;
  curl.easy_cleanup = &curl_easy_cleanup;
  curl.easy_reset = &curl_easy_reset;
  curl.easy_setopt = &curl_easy_setopt;
  curl.easy_getinfo = &curl_easy_getinfo;
  curl.easy_perform = &curl_easy_perform;
  curl.easy_strerror = &curl_easy_strerror;
  curl.slist_append = &curl_slist_append;
  curl.slist_free_all = &curl_slist_free_all;
  curl.url = &curl_url;
  curl.url_set = &curl_url_set;
  curl.url_get = &curl_url_get;
  curl.url_cleanup = &curl_url_cleanup;
  curl.free = &curl_free;
  return curl;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  static const Result<CurlLibrary> linked = start();
  if (!linked) return fail(linked.error());
  return &*linked;
}

}  // namespace zenthor

#pragma once

// libcurl's functions as the HTTP client uses them, ready when the first client is made. On
// Linux they are taken from the system's libcurl, loaded then (curl_library.cpp; see
// core/platform/shared_library.hpp for why not at start); the Windows build links its own
// libcurl in (curl_library_linked.cpp).

#include <curl/curl.h>

#include "core/foundation/error.hpp"

namespace zenthor {

struct CurlLibrary {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_reset) easy_reset = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  // The URL API: the rules read a URL's host with libcurl's own parser.
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_free) free = nullptr;
};

// Loads libcurl and runs its global set-up, once per process; every call returns the same
// table, or the same error when the library cannot be used.
Result<const CurlLibrary*> curl_library();

}  // namespace zenthor

#pragma once

// libcurl's functions as the HTTP client uses them, taken from the library when the first
// client is made (see core/platform/shared_library.hpp for why it is not loaded at start).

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
};

// Loads libcurl and runs its global set-up, once per process; every call returns the same
// table, or the same error when the library cannot be used.
Result<const CurlLibrary*> curl_library();

}  // namespace zenthor

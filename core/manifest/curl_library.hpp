#pragma once

// libcurl's functions as this program uses them, ready when the first client is made. On Linux
// they are taken from the system's libcurl by name, loaded then (curl_library.cpp; see
// core/platform/shared_library.hpp for why not at start); the Windows build links its own
// libcurl in and takes their addresses (curl_library_linked.cpp). Both fill the table from the
// one list below.

#include <curl/curl.h>

#include "core/foundation/error.hpp"
#include "core/platform/shared_library.hpp"

#define ZENTHOR_CURL_FUNCTIONS(X)        \
  X(global_init, curl_global_init)       \
  X(easy_init, curl_easy_init)           \
  X(easy_cleanup, curl_easy_cleanup)     \
  X(easy_reset, curl_easy_reset)         \
  X(easy_setopt, curl_easy_setopt)       \
  X(easy_getinfo, curl_easy_getinfo)     \
  X(easy_perform, curl_easy_perform)     \
  X(easy_strerror, curl_easy_strerror)   \
  X(slist_append, curl_slist_append)     \
  X(slist_free_all, curl_slist_free_all) \
  X(url, curl_url)                       \
  X(url_set, curl_url_set)               \
  X(url_get, curl_url_get)               \
  X(url_cleanup, curl_url_cleanup)       \
  X(free, curl_free)

namespace zenthor {

struct CurlLibrary {
  ZENTHOR_LIBRARY_FUNCTIONS(ZENTHOR_CURL_FUNCTIONS)
};

// Loads libcurl and runs its global set-up, once per process; every call returns the same
// table, or the same error when the library cannot be used.
Result<const CurlLibrary*> curl_library();

}  // namespace zenthor

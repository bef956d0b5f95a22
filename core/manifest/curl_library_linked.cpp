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
  // The list the loader binds by name, taken here by address.
#define ZENTHOR_LINKED_FUNCTION(member, function) curl.member = &::function;
  ZENTHOR_CURL_FUNCTIONS(ZENTHOR_LINKED_FUNCTION)
#undef ZENTHOR_LINKED_FUNCTION
  return curl;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  static const Result<CurlLibrary> linked = start();
  if (!linked) return fail(linked.error());
  return &*linked;
}

}  // namespace zenthor

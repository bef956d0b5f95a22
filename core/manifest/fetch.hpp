#pragma once

#include <optional>
#include <string_view>

#include "core/foundation/error.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/manifest.hpp"

namespace zenthor {

// Reads the file list from a web address or a local file and puts it through every rule.
Result<Manifest> fetch_manifest(std::string_view url, const HttpClientProfile& http);

// A list whose signature was checked: its exact bytes and .sig text, and the list they hold.
struct SignedList {
  Manifest manifest;
  std::string bytes;
  std::string signature;
};

// Where a list's signature is: ".sig" added to a web list's path, before any query, or to a
// local list's path.
std::string signature_location(std::string_view url);

// fetch_manifest for a host that signs its lists: the signature is fetched too (same client
// profile, at most 1 KiB) and checked over the exact bytes before the list is read. Errors:
// "the configured file list key is not valid", "file list is not signed" (no signature could be
// fetched), "file list signature does not verify", or fetch_manifest's own.
Result<SignedList> fetch_signed_manifest(std::string_view url, const HttpClientProfile& http,
                                         std::string_view public_key);

// Keeps the last accepted list with its URL in manifest-cache.json; failures are ignored.
void save_manifest_cache(std::string_view url, const Manifest& manifest);
// The saved list for exactly this URL, when it still passes the rules.
std::optional<Manifest> load_manifest_cache(std::string_view url);

// Keeps a signed list's exact bytes and signature beside manifest-cache.json
// (manifest-cache-signed.json and manifest-cache-signed.json.sig); failures are ignored.
// Saved before manifest-cache.json, whose URL says which list they belong to.
void save_signed_manifest_cache(const SignedList& list);
// The saved signed list when manifest-cache.json is for exactly this URL and the saved bytes
// still verify with `public_key` and pass the rules.
std::optional<SignedList> load_signed_manifest_cache(std::string_view url,
                                                     std::string_view public_key);

}  // namespace zenthor

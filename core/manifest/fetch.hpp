#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/error.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/list_source.hpp"
#include "core/manifest/manifest.hpp"

namespace zenthor {

// Reads the file list from a web address or a local file and puts it through every rule (the
// address's own first: a refused address is never requested).
Result<Manifest> fetch_manifest(const ListSource& source, const HttpClientProfile& http);

// A list's exact bytes and its .sig file's text, as the signature was checked over them.
struct SignedBytes {
  std::string bytes;
  std::string signature;
};

// A list whose signature was checked, and the list they hold.
struct SignedList {
  Manifest manifest;
  SignedBytes signed_bytes;
};

// fetch_manifest for a host that signs its lists: the signature is fetched too (same client
// profile, at most 1 KiB) and checked with the source's key over the exact bytes before the list
// is read. Errors: "the configured file list key is not valid" (also when the source has no
// key), "file list is not signed" (no signature could be fetched), "file list signature does not
// verify", or fetch_manifest's own.
Result<SignedList> fetch_signed_manifest(const ListSource& source, const HttpClientProfile& http);

// Keeps the last accepted list with its URL in manifest-cache.json; failures are ignored.
void save_manifest_cache(std::string_view url, const Manifest& manifest);
// The saved list for exactly the source's URL, when it still passes the rules.
std::optional<Manifest> load_manifest_cache(const ListSource& source);

// Keeps a signed list's exact bytes and signature beside manifest-cache.json
// (manifest-cache-signed.json and manifest-cache-signed.json.sig); failures are ignored.
// Saved before manifest-cache.json, whose URL says which list they belong to.
void save_signed_manifest_cache(const SignedBytes& list);
// The saved signed list when manifest-cache.json is for exactly the source's URL and the saved
// bytes still verify with the source's key and pass the rules.
std::optional<SignedList> load_signed_manifest_cache(const ListSource& source);
// The built_at of the signed list last accepted from the source: the saved signed copy for its
// URL that verifies with its key, whether or not it passes today's rules (a list saved before a
// rule was tightened still says how new the lists were).
std::optional<std::string> seen_signed_built_at(const ListSource& source);

}  // namespace zenthor

#pragma once

#include <optional>
#include <string_view>

#include "core/foundation/error.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/manifest.hpp"

namespace zenthor {

// Reads the file list from a web address or a local file and puts it through every rule.
Result<Manifest> fetch_manifest(std::string_view url, const HttpClientProfile& http);

// Keeps the last accepted list with its URL in manifest-cache.json; failures are ignored.
void save_manifest_cache(std::string_view url, const Manifest& manifest);
// The saved list for exactly this URL, when it still passes the rules.
std::optional<Manifest> load_manifest_cache(std::string_view url);

}  // namespace zenthor

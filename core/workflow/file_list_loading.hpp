#pragma once

// How both front ends get the file list: from its address or from the copy saved at the last
// good check, with the key's signature check and the refusal of a signed list older than the one
// already accepted.

#include <optional>
#include <string>

#include "core/foundation/error.hpp"
#include "core/manifest/fetch.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/list_source.hpp"
#include "core/manifest/manifest.hpp"

namespace zenthor {

// Which copy of the list is tried first.
enum class ListPreference {
  // The check: the list from its address; the saved copy stands in when that fails or is refused.
  Fresh,
  // zenthor status, which only needs the server's address: the saved copy; the list from its
  // address when there is none.
  Saved,
};

struct LoadedList {
  Manifest manifest;
  // The list came from its address, so it is not saved yet (save_for_offline_use).
  bool fresh = false;
  // A fresh signed list's exact bytes and signature, saved with it.
  std::optional<SignedBytes> signed_bytes = {};
  // Why the list from the address was not used, when the saved copy stood in for it.
  std::optional<Error> fresh_failure = {};
};

// The list of `source` as `preference` says. With a key every list must carry the key's
// signature, and a signed list older than the one last accepted from the source is refused ("file
// list is older than the one already seen"). The error is why the list from the address could
// not be used, when no saved copy stood in; a source with a refusal gets it as the error, and
// no saved copy stands in for it.
Result<LoadedList> load_file_list(const ListSource& source, const HttpClientProfile& http,
                                  ListPreference preference);

// Keeps a fresh list for offline use: a signed list's bytes first, then manifest-cache.json, which
// names the URL they belong to. A list from the saved copy is left alone. Failures are ignored.
void save_for_offline_use(const ListSource& source, const LoadedList& list);

}  // namespace zenthor

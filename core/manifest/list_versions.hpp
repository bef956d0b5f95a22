#pragma once

// The newest signed list accepted from each address with each key (list-versions.json in the
// data folder), so that checking another address, or the same one with another key, never lets
// an older list of the first back in. Kept for the most recently used addresses only.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/error.hpp"

namespace zenthor {

struct ListVersion {
  std::string url;
  std::string public_key;
  std::string built_at;

  friend bool operator==(const ListVersion&, const ListVersion&) = default;
};

class ListVersions {
 public:
  static constexpr std::size_t kMaxAddresses = 64;

  // list-versions.json as saved; none when there is none. A file that does not read is an error
  // naming it.
  static Result<ListVersions> load();
  static Result<ListVersions> from_json(std::string_view text);
  std::string to_json() const;
  // Written whole or not at all.
  Status save() const;

  // The newest built_at accepted from `url` with `public_key`.
  std::optional<std::string> newest(std::string_view url, std::string_view public_key) const;
  // Records `built_at` as the newest accepted from `url` with `public_key` (the check refuses an
  // older one before it is accepted), makes the address the most recently used one and forgets
  // the least recently used past kMaxAddresses.
  void accept(std::string_view url, std::string_view public_key, std::string_view built_at);

  const std::vector<ListVersion>& entries() const { return entries_; }

 private:
  // Most recently used first.
  std::vector<ListVersion> entries_;
};

// Loads, records and saves in one step; a file that does not read is started again. Failures are
// ignored: the saved copy of the list still counts as seen, and the next accepted list tries again.
void remember_list_version(std::string_view url, std::string_view public_key,
                           std::string_view built_at);

}  // namespace zenthor

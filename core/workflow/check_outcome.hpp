#pragma once

#include <optional>
#include <string>
#include <variant>

#include "core/manifest/manifest.hpp"
#include "core/sync/hash_cache.hpp"
#include "core/sync/scan_plan.hpp"
#include "core/workflow/check_progress.hpp"

namespace zenthor {

// A finished check: the file list (after any server folder refresh), what to do about the
// local files, and the hash cache handed back.
struct CheckOutcome {
  Manifest manifest;
  SyncPlan plan;
  HashCache hash_cache;
  // "Could not reach the file host. Using the file list saved on {date}." when the saved list
  // stood in for the file host.
  std::optional<std::string> offline_note;
  bool refreshed = false;  // the list was rebuilt from the server folder
  // Set when the server folder differs from a list that must be signed (kUnsignedRefreshNote):
  // the list was used unchanged.
  std::optional<std::string> unsigned_refresh_note;
};

// A check that could not finish: the user-facing message (whole cause chain) and the hash
// cache handed back in whatever state the check left it.
struct CheckFailure {
  std::string message;
  HashCache hash_cache;
};

// What a check sends: any number of progress reports while it hashes, then exactly one outcome
// or failure, which ends it.
using CheckMessage = std::variant<CheckOutcome, CheckFailure, CheckProgress>;

}  // namespace zenthor

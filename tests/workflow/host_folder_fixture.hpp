#pragma once

// A host's server folder holding one mod file, a file list naming it, and a player's empty game
// folder, in a throwaway profile: where the check tests start.

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/foundation/app_paths.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/file_hash.hpp"
#include "core/workflow/check.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::test {

class HostFolderFixture : public ::testing::Test {
 protected:
  HostFolderFixture() {
    const std::filesystem::path mod_file = server() / "mods" / "zenthor" / "mod.ff";
    write_file(mod_file, std::string(1000, 'm'));
    manifest_.format = 1;
    manifest_.name = "Host";
    manifest_.fs_game = "mods/zenthor";
    manifest_.server = "127.0.0.1:28960";
    manifest_.mirrors = {server().string()};
    manifest_.built_at = "2026-12-01T10:20:30Z";
    manifest_.files = {FileEntry{"mods/zenthor/mod.ff", 1000, *file_sha256(mod_file), false}};
    std::filesystem::create_directories(game());
  }

  std::filesystem::path server() const { return profile_.root() / "server"; }
  std::filesystem::path game() const { return profile_.root() / "game"; }
  std::filesystem::path list() const { return profile_.root() / "manifest.json"; }

  // A check of list() into game(), with `key` as the configured list key, or none.
  CheckMessage check(std::optional<std::string> key) {
    return run_check(CheckJob{list_source(list().string(), std::move(key)), game(),
                              HashCache::load(AppPaths::hash_cache_file())});
  }
  CheckMessage check() { return check(std::nullopt); }

  TempProfile profile_;
  Manifest manifest_;
};

}  // namespace zenthor::test

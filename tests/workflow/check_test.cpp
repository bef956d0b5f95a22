// A host's own file list and server folder: what the check writes back and what it keeps.

#include "core/workflow/check.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/foundation/app_paths.hpp"
#include "core/manifest/fetch.hpp"
#include "core/manifest/manifest.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;

class HostListCheck : public ::testing::Test {
 protected:
  HostListCheck() {
    write_file(server() / "mods" / "zenthor" / "mod.ff", std::string(1000, 'm'));
    manifest_.format = 1;
    manifest_.name = "Host";
    manifest_.fs_game = "mods/zenthor";
    manifest_.server = "127.0.0.1:28960";
    manifest_.mirrors = {server().string()};
    manifest_.built_at = "2026-12-01T10:20:30Z";
    manifest_.files = {FileEntry{"mods/zenthor/mod.ff", 1000, std::string(64, 'a'), false}};
    fs::create_directories(game());
  }

  fs::path server() const { return profile_.root() / "server"; }
  fs::path game() const { return profile_.root() / "game"; }
  fs::path list() const { return profile_.root() / "manifest.json"; }

  CheckMessage check() {
    return run_check(
        CheckJob{list().string(), game(), HashCache::load(AppPaths::hash_cache_file())});
  }

  TempProfile profile_;
  Manifest manifest_;
};

TEST_F(HostListCheck, ABrokenListIsNeverOverwrittenByTheSavedCopy) {
  write_file(list(), manifest_.to_json_indented());
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(check()));  // saves a copy

  // A hand edit gone wrong, and a new file in the server folder.
  const std::string broken = manifest_.to_json_indented() + ",";
  write_file(list(), broken);
  write_file(server() / "mods" / "zenthor" / "new.iwd", std::string(10, 'n'));

  const CheckMessage message = check();
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(message));
  const auto& outcome = std::get<CheckOutcome>(message);
  EXPECT_EQ(read_file_text(list()), broken) << "the host's edit is kept";
  ASSERT_TRUE(outcome.offline_note.has_value());
  EXPECT_TRUE(outcome.offline_note->starts_with("Could not read the file list " + list().string()))
      << *outcome.offline_note;
  EXPECT_EQ(outcome.offline_note->find("file host"), std::string::npos) << *outcome.offline_note;
}

TEST_F(HostListCheck, ARebuiltListBreakingARuleIsNotUsedWrittenOrSaved) {
  write_file(list(), manifest_.to_json_indented());
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(check()));
  const std::string written = read_file_text(list());
  const std::string saved = read_file_text(AppPaths::manifest_cache_file());

  // Two names that differ only in case make a list with a duplicate path.
  write_file(server() / "mods" / "zenthor" / "Z.iwd", "upper");
  write_file(server() / "mods" / "zenthor" / "z.iwd", "lower");

  const CheckMessage message = check();
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(message));
  const auto& outcome = std::get<CheckOutcome>(message);
  EXPECT_FALSE(outcome.refreshed);
  EXPECT_EQ(outcome.manifest.files.size(), 1u) << "the previous list is kept";
  EXPECT_EQ(read_file_text(list()), written);
  EXPECT_EQ(read_file_text(AppPaths::manifest_cache_file()), saved);
  EXPECT_NE(
      read_file_text(AppPaths::log_file())
          .find("could not refresh the file list from the server folder: rebuilt file list: "),
      std::string::npos);
}

}  // namespace
}  // namespace zenthor::test

// A host's own file list and server folder: what the check writes back and what it keeps.

#include "core/workflow/check.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/manifest/fetch.hpp"
#include "core/manifest/manifest.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"
#include "tests/workflow/host_folder_fixture.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;

// The list names a digest that is not the file's, as a hand-written list might.
class HostListCheck : public HostFolderFixture {
 protected:
  HostListCheck() { manifest_.files[0].sha256 = std::string(64, 'a'); }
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
  ZENTHOR_LINUX_ONLY("a Windows folder cannot hold two names that differ only in letter case");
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

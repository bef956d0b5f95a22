/*
 * Tests validate_backup, which checks a game folder and a chosen backup folder before a backup.
 * The fixture's game folder holds iw3mp.exe and main, which passes the game-folder check, while
 * the empty elsewhere folder fails it. The backup folder must be given, and neither folder may be,
 * or lie inside, the other. This holds after ".", ".." and a folder link are resolved, and also
 * for backup folders that do not exist yet. A parameterized table pairs each backup path with its
 * expected error, or nullptr when accepted.
 */
#include "core/maintenance/backup_validation.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/folder_link.hpp"
#include "tests/support/temp_profile.hpp"

namespace fs = std::filesystem;

namespace zenthor {
namespace {

class BackupValidation : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_file(game() / "iw3mp.exe", "MZ");
    fs::create_directories(game() / "main");
    fs::create_directories(dir_.path() / "elsewhere");
    test::make_folder_link(game(), dir_.path() / "game-link");
  }
  fs::path game() const { return dir_.path() / "game"; }

  test::TempDir dir_;
};

// name becomes the generated test name's suffix through the lambda at the end of the
// instantiation.
struct ValidationCase {
  const char* name;
  std::string backup;  // relative to the test folder; empty for none
  const char* error;   // nullptr when accepted
};

class BackupValidationCases : public BackupValidation,
                              public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(BackupValidationCases, RefusesOverlapsBothSidesCanonical) {
  const ValidationCase& c = GetParam();
  // An empty string must become an empty path: dir_.path() / "" would name the test folder itself,
  // which holds the game folder.
  const fs::path backup = c.backup.empty() ? fs::path() : dir_.path() / c.backup;
  auto result = validate_backup(game(), backup);
  if (c.error == nullptr) {
    EXPECT_TRUE(result.has_value()) << result.error().to_string();
  } else {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().to_string(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupValidationCases,
    ::testing::Values(
        ValidationCase{"Empty", "", "choose a folder to back up into"},
        ValidationCase{"Same", "game", "the backup folder is the game folder itself"},
        ValidationCase{"SameWithTrailingDot", "game/.",
                       "the backup folder is the game folder itself"},
        ValidationCase{"SameWithDotDot", "elsewhere/../game",
                       "the backup folder is the game folder itself"},
        ValidationCase{"LinkToTheGame", "game-link", "the backup folder is the game folder itself"},
        ValidationCase{"InsideExisting", "game/main",
                       "the backup folder is inside the game folder"},
        ValidationCase{"InsideThroughLink", "game-link/main",
                       "the backup folder is inside the game folder"},
        ValidationCase{"MissingWithParentInside", "game/main/new",
                       "the backup folder is inside the game folder"},
        ValidationCase{"MissingDirectlyInside", "game/new/",
                       "the backup folder is inside the game folder"},
        ValidationCase{"MissingSeveralLevelsInside", "game/a/b/c",
                       "the backup folder is inside the game folder"},
        ValidationCase{"GameInsideBackup", ".", "the game folder is inside the backup folder"},
        ValidationCase{"PrefixIsNotInside", "game-backup", nullptr},
        ValidationCase{"ExistingElsewhere", "elsewhere", nullptr},
        ValidationCase{"MissingElsewhere", "elsewhere/a/b", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// With both folders bad, the game-folder error is reported, so that check runs before the
// empty-backup check.
TEST_F(BackupValidation, NotAGameFolderComesFirst) {
  auto result = validate_backup(dir_.path() / "elsewhere", fs::path());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(),
            (dir_.path() / "elsewhere").string() + " is not a Call of Duty 4 folder");
}

// A relative backup folder is read against the working folder; when that folder is gone, the
// player reads why instead of the launcher ending.
TEST_F(BackupValidation, AWorkingFolderThatIsGoneIsAnErrorNotAnEnd) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows does not remove a process's working folder";
#else
  // The working folder is restored before the assertions, because a failing ASSERT returns early
  // and would leave the process in a removed folder.
  const fs::path before = fs::current_path();
  const fs::path gone = dir_.path() / "gone";
  fs::create_directories(gone);
  fs::current_path(gone);
  fs::remove(gone);
  auto result = validate_backup(game(), fs::path("rel") / "backup");
  fs::current_path(before);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "read rel/backup: No such file or directory");
#endif
}

}  // namespace
}  // namespace zenthor

// `zenthor backup` tried from outside, as a player at a terminal would run it: the first run
// copies the game folder, a repeat copies nothing but still rewrites the readme, and a refused
// destination ends with status one and the reason, writing nothing.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_profile.hpp"
#include "tests/tools/cli_process.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh TempProfile whose root holds the game folder, the backup destination and
// the folder for the child's captured output.
class ZenthorBackup : public ::testing::Test {
 protected:
  fs::path game() const { return profile_.root() / "game"; }
  fs::path backup() const { return profile_.root() / "backup"; }
  fs::path outputs() const { return profile_.root() / "outputs"; }

  // The game folder gets four files, one at its root and one each under main, mods and usermaps,
  // so the runs below report four. outputs must exist first because the child's output files are
  // opened inside it.
  void SetUp() override {
    fs::create_directories(outputs());
    write_file(game() / "iw3mp.exe", "MZ stand-in");
    write_file(game() / "main/iw_00.iwd", std::string(200'000, 'a'));
    write_file(game() / "mods/zenthor/z_mod.iwd", std::string(50'000, 'b'));
    write_file(game() / "usermaps/mp_alpha/mp_alpha.ff", std::string(30'000, 'c'));
  }

  // The game folder goes by --game-dir and the destination is the only positional argument.
  CliResult backup_into(const fs::path& destination) {
    return run_zenthor({"backup", "--game-dir", game().string(), destination.string()}, outputs());
  }

  TempProfile profile_;
};

TEST_F(ZenthorBackup, FirstRunCopiesEverythingAndARepeatCopiesNothingButRewritesTheReadme) {
  const CliResult first = backup_into(backup());
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("Backup complete: 4 files copied, 0 already there"), std::string::npos)
      << first.out;
  // The report also names the destination folder.
  EXPECT_NE(first.out.find(backup().string()), std::string::npos) << first.out;
  for (const char* file :
       {"iw3mp.exe", "main/iw_00.iwd", "mods/zenthor/z_mod.iwd", "usermaps/mp_alpha/mp_alpha.ff"}) {
    EXPECT_EQ(read_file_text(backup() / file), read_file_text(game() / file)) << file;
  }
  const fs::path readme = backup() / "BACKUP-README.txt";
  const std::string readme_text = read_file_text(readme);
  EXPECT_NE(readme_text.find("Copied from: " + game().string() + "\n"), std::string::npos)
      << readme_text;
  // About 280,000 bytes in all, which rounds to 0.00 GB at two decimals.
  EXPECT_NE(readme_text.find("Files: 4  (0.00 GB)\n"), std::string::npos) << readme_text;

  // The player spoils the readme; the repeat leaves every file alone and writes it afresh.
  write_file(readme, "scribbled over");
  const CliResult second = backup_into(backup());
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("Backup complete: 0 files copied, 4 already there"), std::string::npos)
      << second.out;
  // The readme is the same byte for byte as after the first run, so nothing in it differs between
  // the two runs.
  EXPECT_EQ(read_file_text(readme), readme_text);
}

TEST_F(ZenthorBackup, ChangedFileIsCopiedAgainOnTheNextRun) {
  ASSERT_EQ(backup_into(backup()).exit_code, 0);
  // One file gets a new size and new bytes (60,000 'x' in place of 50,000 'b'), and only that file
  // should be copied again.
  write_file(game() / "mods/zenthor/z_mod.iwd", std::string(60'000, 'x'));

  const CliResult again = backup_into(backup());
  ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("Backup complete: 1 files copied, 3 already there"), std::string::npos)
      << again.out;
  EXPECT_EQ(read_file_text(backup() / "mods/zenthor/z_mod.iwd"), std::string(60'000, 'x'));
}

TEST_F(ZenthorBackup, RefusedDestinationEndsWithStatusOneAndTheReason) {
  struct Case {
    const char* name;
    fs::path destination;
    std::string message;
  };
  // Each case covers a different containment. The trailing dot must be taken as the game folder
  // itself and not as a folder inside it.
  const std::vector<Case> cases = {
      {"new folder inside the game folder", game() / "backups/today",
       "Backup stopped: the backup folder is inside the game folder"},
      {"the game folder itself, through a trailing dot", game() / ".",
       "Backup stopped: the backup folder is the game folder itself"},
      {"a folder holding the game folder", profile_.root(),
       "Backup stopped: the game folder is inside the backup folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult refused = backup_into(c.destination);
    EXPECT_EQ(refused.exit_code, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out.find("Backup complete"), std::string::npos) << refused.out;
  }
  // After all three refusals nothing was written: no new subfolder, and no readme in the game
  // folder or in the profile root.
  EXPECT_FALSE(fs::exists(game() / "backups"));
  EXPECT_FALSE(fs::exists(game() / "BACKUP-README.txt"));
  EXPECT_FALSE(fs::exists(profile_.root() / "BACKUP-README.txt"));
}

TEST_F(ZenthorBackup, FolderThatIsNoGameAndUsageErrorsAreTold) {
  // A --game-dir that does not exist is refused as no game folder, and the destination is not
  // created.
  const CliResult no_game = run_zenthor(
      {"backup", "--game-dir", (profile_.root() / "nothing").string(), backup().string()},
      outputs());
  EXPECT_EQ(no_game.exit_code, 1);
  EXPECT_NE(no_game.err.find("is not a Call of Duty 4 folder"), std::string::npos) << no_game.err;
  EXPECT_FALSE(fs::exists(backup()));

  // A surplus positional argument and a --game-dir with no value: a usage error with status 2.
  const CliResult usage =
      run_zenthor({"backup", backup().string(), "surplus", "--game-dir"}, outputs());
  EXPECT_EQ(usage.exit_code, 2) << usage.out << usage.err;
}

}  // namespace
}  // namespace zenthor::test

#include "core/sync/local_paths.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;

TEST(JoinRelative, EachPieceBecomesOneComponent) {
  fs::path joined = join_relative("/games/cod4", "mods/zenthor/z_a.iwd");
  EXPECT_EQ(joined, fs::path("/games/cod4/mods/zenthor/z_a.iwd"));
  std::vector<std::string> pieces;
  for (const auto& part : joined) pieces.push_back(part.string());
  EXPECT_EQ(pieces, (std::vector<std::string>{"/", "games", "cod4", "mods", "zenthor", "z_a.iwd"}));
}

// A piece can never climb out of the base by looking like an absolute path.
TEST(JoinRelative, StaysUnderTheBase) {
  EXPECT_EQ(join_relative("/base", "/etc/passwd"), fs::path("/base/etc/passwd"));
  EXPECT_EQ(join_relative("/base", "a//b"), fs::path("/base/a/b"));
}

class CheckDestination : public ::testing::Test {
 protected:
  fs::path game() const { return dir_.path() / "game"; }
  test::TempDir dir_;
};

TEST_F(CheckDestination, PlainFoldersAndMissingPartsPass) {
  fs::create_directories(game() / "mods");
  EXPECT_TRUE(check_destination(game(), "mods/zenthor/z_a.iwd"));
  test::write_file(game() / "mods" / "zenthor" / "z_a.iwd", "x");
  EXPECT_TRUE(check_destination(game(), "mods/zenthor/z_a.iwd"));
  // Nothing exists yet at all.
  EXPECT_TRUE(check_destination(dir_.path() / "nowhere", "usermaps/mp_a/mp_a.ff"));
}

TEST_F(CheckDestination, LinkAnywhereOnTheChainIsRefused) {
  fs::path elsewhere = dir_.path() / "elsewhere";
  fs::create_directories(elsewhere / "zenthor");
  test::write_file(elsewhere / "real.iwd", "x");

  struct Case {
    std::string name;
    std::function<void()> make_link;
    fs::path reported;
  };
  // Each case starts from a fresh game folder with one link in a different place.
  const std::vector<Case> cases = {
      {"the game folder itself", [&] { fs::create_directory_symlink(elsewhere, game()); }, game()},
      {"the mods folder",
       [&] {
         fs::create_directories(game());
         fs::create_directory_symlink(elsewhere, game() / "mods");
       },
       game() / "mods"},
      {"the file",
       [&] {
         fs::create_directories(game() / "mods" / "zenthor");
         fs::create_symlink(elsewhere / "real.iwd", game() / "mods" / "zenthor" / "z_a.iwd");
       },
       game() / "mods" / "zenthor" / "z_a.iwd"},
      {"a dangling link",
       [&] {
         fs::create_directories(game() / "mods");
         fs::create_directory_symlink(dir_.path() / "missing", game() / "mods" / "zenthor");
       },
       game() / "mods" / "zenthor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game());
    c.make_link();
    auto checked = check_destination(game(), "mods/zenthor/z_a.iwd");
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().to_string(),
              "download destination contains a link: " + c.reported.string());

    // The scan's guard finds the same folder links, and leaves the file itself to its caller.
    FolderLinkGuard guard(game());
    auto folders = guard.check_folders("mods/zenthor/z_a.iwd");
    if (c.reported.filename() == "z_a.iwd") {
      EXPECT_TRUE(folders);
    } else {
      ASSERT_FALSE(folders);
      EXPECT_EQ(folders.error().to_string(), checked.error().to_string());
    }
  }
}

TEST_F(CheckDestination, OtherInspectionFailuresNameThePath) {
  // "mods" is a file, so "mods/zenthor" cannot be looked at.
  test::write_file(game() / "mods", "not a folder");
  auto checked = check_destination(game(), "mods/zenthor/z_a.iwd");
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().to_string(),
            "inspect " + (game() / "mods" / "zenthor").string() + ": Not a directory");
}

}  // namespace
}  // namespace zenthor

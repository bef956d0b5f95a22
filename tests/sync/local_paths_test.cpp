#include "core/sync/local_paths.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/folder_link.hpp"
#include "tests/support/system.hpp"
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

// A reparse point on Windows: a folder link made on the Linux side reads as one under Wine.
TEST_F(CheckDestination, LinkAnywhereOnTheChainIsRefused) {
  fs::path elsewhere = dir_.path() / "elsewhere";
  fs::create_directories(elsewhere / "zenthor");
  test::write_file(elsewhere / "real.iwd", "x");

  struct Case {
    std::string name;
    std::function<void(const fs::path& game)> make_link;
    std::string reported;  // under the game folder
  };
  // Each case has a game folder of its own with one link in a different place (under Wine a
  // folder holding a link cannot be removed through Windows calls).
  const std::vector<Case> cases = {
      {"the game folder itself",
       [&](const fs::path& game) { test::make_folder_link(elsewhere, game); }, ""},
      {"the mods folder",
       [&](const fs::path& game) {
         fs::create_directories(game);
         test::make_folder_link(elsewhere, game / "mods");
       },
       "mods"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path game = dir_.path() / ("game" + std::to_string(++number));
    c.make_link(game);
    const fs::path reported = c.reported.empty() ? game : join_relative(game, c.reported);
    auto checked = check_destination(game, "mods/zenthor/z_a.iwd");
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().to_string(),
              "download destination contains a link: " + reported.string());

    // The scan's guard finds the same folder links.
    FolderLinkGuard guard(game);
    auto folders = guard.check_folders("mods/zenthor/z_a.iwd");
    ASSERT_FALSE(folders);
    EXPECT_EQ(folders.error().to_string(), checked.error().to_string());
  }
}

TEST_F(CheckDestination, ADanglingLinkIsRefused) {
  ZENTHOR_LINUX_ONLY("Wine shows a Linux link to nothing as nothing at all");
  fs::create_directories(game() / "mods");
  fs::create_directory_symlink(dir_.path() / "missing", game() / "mods" / "zenthor");
  auto checked = check_destination(game(), "mods/zenthor/z_a.iwd");
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().to_string(),
            "download destination contains a link: " + (game() / "mods" / "zenthor").string());
}

TEST_F(CheckDestination, ALinkAtTheFileItselfIsRefusedButLeftToTheScanByTheGuard) {
  ZENTHOR_LINUX_ONLY("needs a file link, which Wine reads as a plain file");
  test::write_file(dir_.path() / "elsewhere" / "real.iwd", "x");
  fs::create_directories(game() / "mods" / "zenthor");
  fs::create_symlink(dir_.path() / "elsewhere" / "real.iwd",
                     game() / "mods" / "zenthor" / "z_a.iwd");
  auto checked = check_destination(game(), "mods/zenthor/z_a.iwd");
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().to_string(), "download destination contains a link: " +
                                             (game() / "mods" / "zenthor" / "z_a.iwd").string());
  FolderLinkGuard guard(game());
  EXPECT_TRUE(guard.check_folders("mods/zenthor/z_a.iwd"));
}

TEST_F(CheckDestination, OtherInspectionFailuresNameThePath) {
  // "mods" is a file, so "mods/zenthor" cannot be looked at.
  test::write_file(game() / "mods", "not a folder");
  auto checked = check_destination(game(), "mods/zenthor/z_a.iwd");
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().to_string(),
            "inspect " + (game() / "mods" / "zenthor").string() + ": Not a directory");
}

// The guard reads a listed file through a handle on its folder; whatever it finds must be what
// a look at the whole path finds, for every kind of path and of thing at it.
TEST_F(CheckDestination, TheGuardSeesEachFileAsItsWholePathShowsIt) {
  test::write_file(game() / "mods" / "zenthor" / "z_a.iwd", "abc");
  fs::create_directories(game() / "mods" / "zenthor" / "sub");
  test::write_file(game() / "top.txt", "x");
  test::write_file(game() / "mods" / "file", "not a folder");
  test::write_file(dir_.path() / "elsewhere" / "real.iwd", "x");
  test::make_folder_link(dir_.path() / "elsewhere", game() / "linked");
  const char* paths[] = {
      "linked/real.iwd",
      "linked",
      "mods/zenthor/z_a.iwd",
      "mods/zenthor/z_b.iwd",
      "mods/zenthor/sub",
      "top.txt",
      "missing/z_a.iwd",
      "mods/file/z_a.iwd",
      "mods//zenthor/z_a.iwd",
      "/mods/zenthor/z_a.iwd",
      "mods/zenthor/",
      "mods/zenthor/.",
      "mods/zenthor/..",
      "mods/zenthor/z_a.iwd",
      "top.txt",
  };
  FolderLinkGuard guard(game());
  for (const char* relative : paths) {
    SCOPED_TRACE(relative);
    auto seen = guard.file_status(relative);
    auto expected = platform::link_status(join_relative(game(), relative));
    ASSERT_EQ(seen.has_value(), expected.has_value());
    if (!expected) {
      EXPECT_EQ(seen.error(), expected.error());
      continue;
    }
    EXPECT_EQ(seen->kind, expected->kind);
    EXPECT_EQ(seen->size, expected->size);
    EXPECT_EQ(seen->mtime_seconds, expected->mtime_seconds);
    EXPECT_EQ(seen->mtime_nanoseconds, expected->mtime_nanoseconds);
  }
}

}  // namespace
}  // namespace zenthor

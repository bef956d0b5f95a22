#include "core/sync/strays.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/folder_lock.hpp"
#include "core/platform/links.hpp"
#include "core/platform/path_text.hpp"
#include "tests/support/folder_link.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;

class Strays : public ::testing::Test {
 protected:
  Strays() { manifest_.fs_game = "mods/zenthor"; }

  fs::path base() const { return dir_.path() / "game"; }
  fs::path mod() const { return base() / "mods" / "zenthor"; }
  fs::path aside() const { return mod() / "_not_on_server"; }
  void list(const std::string& path) { manifest_.files.push_back({path, 1, "", false}); }

  test::TempDir dir_;
  Manifest manifest_;
};

TEST_F(Strays, OnlyUnlistedArchivesAtTheTopAreStrays) {
  list("mods/zenthor/extra_map.iwd");
  list("mods/zenthor/Z_Weapons.IWD");
  list("usermaps/mp_box/zz_box.iwd");  // a map file's name does not cover the mod folder

  struct Item {
    std::string name;
    bool stray;
  };
  const std::vector<Item> files = {
      {"Extra_Map.IWD", false},  // listed, other case
      {"z_weapons.iwd", false},  // listed, other case
      {"zz_box.iwd", true},     {"notes.txt", false},  {"archive.iwd.bak", false},
      {"b_lower.iwd", true},    {"B_upper.Iwd", true}, {".iwd", true},
  };
  for (const Item& item : files) test::write_file(mod() / item.name, "x");
  fs::create_directories(mod() / "folder.iwd");  // a folder
  if (!test::kOnWindows) {  // Wine reads a file link as the plain file it would be there
    fs::create_symlink(mod() / "b_lower.iwd", mod() / "link.iwd");        // a link to a file
    fs::create_symlink(dir_.path() / "nothing", mod() / "dangling.iwd");  // a dangling link
  }
  test::write_file(mod() / "sub" / "deep.iwd", "x");           // below the top level
  test::write_file(aside() / "old.iwd", "x");                  // already moved aside
  test::write_file(base() / "mods" / "other" / "o.iwd", "x");  // another mod

  // Sorted in byte order: "." < capitals < small letters.
  EXPECT_EQ(find_strays(manifest_, base()),
            (std::vector<fs::path>{mod() / ".iwd", mod() / "B_upper.Iwd", mod() / "b_lower.iwd",
                                   mod() / "zz_box.iwd"}));
}

TEST_F(Strays, NameThatIsNotUnicodeIsSkipped) {
  ZENTHOR_LINUX_ONLY("a Windows file name is UTF-16: there is no name that is not Unicode to make");
  test::write_file(mod() / std::string("bad\xff.iwd"), "x");
  test::write_file(mod() / "caf\xc3\xa9.iwd", "x");  // valid UTF-8
  EXPECT_EQ(find_strays(manifest_, base()), (std::vector<fs::path>{mod() / "caf\xc3\xa9.iwd"}));
}

TEST_F(Strays, NamesBeyondAsciiAreFoundAsTheyAre) {
  const fs::path name = platform::path_from_utf8("caf\xc3\xa9 \xd0\x98.iwd");
  test::write_file(mod() / name, "x");
  EXPECT_EQ(find_strays(manifest_, base()), (std::vector<fs::path>{mod() / name}));
}

TEST_F(Strays, NoModFolderMeansNoStrays) {
  EXPECT_TRUE(find_strays(manifest_, base()).empty());
  test::write_file(base() / "mods" / "zenthor", "a file, not a folder");
  EXPECT_TRUE(find_strays(manifest_, base()).empty());
}

// Nothing is looked for, let alone moved, through a linked mod folder.
TEST_F(Strays, LinkedModFolderIsNotSearched) {
  const fs::path real = dir_.path() / "real";
  test::write_file(real / "x.iwd", "x");
  fs::create_directories(base() / "mods");
  test::make_folder_link(real, mod());
  EXPECT_TRUE(find_strays(manifest_, base()).empty());
}

TEST_F(Strays, MovedAsideKeepingNamesAndContent) {
  test::write_file(mod() / "A.iwd", "first");
  test::write_file(mod() / "b.iwd", "second");
  auto moved = move_strays_aside(find_strays(manifest_, base()));
  ASSERT_TRUE(moved) << moved.error().to_string();
  EXPECT_EQ(*moved, 2u);
  EXPECT_EQ(test::read_file_text(aside() / "A.iwd"), "first");
  EXPECT_EQ(test::read_file_text(aside() / "b.iwd"), "second");
  EXPECT_FALSE(fs::exists(mod() / "A.iwd"));
  EXPECT_TRUE(find_strays(manifest_, base()).empty());
}

// The newer stray takes the name; the older copy already aside is kept under a free name, so no
// player's file is ever lost.
TEST_F(Strays, EarlierCopyAsideIsKept) {
  test::write_file(aside() / "z.iwd", "older");
  test::write_file(aside() / "z (1).iwd", "oldest");
  test::write_file(mod() / "z.iwd", "newer");
  auto moved = move_strays_aside({mod() / "z.iwd"});
  ASSERT_TRUE(moved) << moved.error().to_string();
  EXPECT_EQ(*moved, 1u);
  EXPECT_EQ(test::read_file_text(aside() / "z.iwd"), "newer");
  EXPECT_EQ(test::read_file_text(aside() / "z (1).iwd"), "oldest");
  EXPECT_EQ(test::read_file_text(aside() / "z (2).iwd"), "older");
}

TEST_F(Strays, FirstFailureStopsAndEarlierMovesStay) {
  test::write_file(mod() / "a.iwd", "a");
  test::write_file(mod() / "c.iwd", "c");
  const std::vector<fs::path> strays = {mod() / "a.iwd", mod() / "b_gone.iwd", mod() / "c.iwd"};
  auto moved = move_strays_aside(strays);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().to_string(),
            "move " + (mod() / "b_gone.iwd").string() + " aside: No such file or directory");
  EXPECT_TRUE(fs::exists(aside() / "a.iwd"));
  EXPECT_TRUE(fs::exists(mod() / "c.iwd"));
  EXPECT_FALSE(fs::exists(aside() / "c.iwd"));
}

TEST_F(Strays, AsideFolderThatCannotBeCreatedFailsWithoutContext) {
  test::write_file(mod() / "a.iwd", "a");
  test::write_file(aside(), "a file where the folder should be");
  auto moved = move_strays_aside({mod() / "a.iwd"});
  ASSERT_FALSE(moved);
  EXPECT_TRUE(moved.error().contexts().empty());
  EXPECT_TRUE(fs::exists(mod() / "a.iwd"));
}

// Strays move only between the folders as opened from the mod base: a link at the aside folder or
// at the mod folder is refused, and nothing reaches where it points.
struct LinkedFolderCase {
  const char* name;
  const char* linked;  // under the mod base
};
void PrintTo(const LinkedFolderCase& c, std::ostream* out) { *out << c.name; }

class StraysThroughALink : public Strays, public ::testing::WithParamInterface<LinkedFolderCase> {};

TEST_P(StraysThroughALink, AreRefused) {
  const fs::path elsewhere = dir_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  test::write_file(mod() / "a.iwd", "a");
  const fs::path linked = base() / fs::path(GetParam().linked).make_preferred();
  if (linked == mod()) {
    fs::rename(mod(), base() / "mods" / "real");
    test::make_folder_link(base() / "mods" / "real", mod());
  } else {
    test::make_folder_link(elsewhere, linked);
  }
  auto moved = move_strays_aside(base(), {mod() / "a.iwd"});
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().to_string(), "download destination contains a link: " + linked.string());
  EXPECT_TRUE(fs::is_empty(elsewhere));
  auto kept =
      platform::link_state(base() / "mods" / (linked == mod() ? "real" : "zenthor") / "a.iwd");
  EXPECT_EQ(kept.value(), platform::LinkState::NotLink);
}

INSTANTIATE_TEST_SUITE_P(Strays, StraysThroughALink,
                         ::testing::Values(LinkedFolderCase{"AsideFolder",
                                                            "mods/zenthor/_not_on_server"},
                                           LinkedFolderCase{"ModFolder", "mods/zenthor"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One writer per mod folder: while a download run holds it, strays stay where they are.
TEST_F(Strays, NotMovedWhileAnotherWriterHoldsTheFolder) {
  test::write_file(mod() / "a.iwd", "a");
  auto held = platform::try_lock_folder(base());
  ASSERT_TRUE(held);
  auto moved = move_strays_aside({mod() / "a.iwd"});
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().to_string(), "another launcher is updating " + base().string());
  EXPECT_TRUE(fs::exists(mod() / "a.iwd"));
  EXPECT_FALSE(fs::exists(aside()));
}

TEST_F(Strays, NothingToMove) {
  auto moved = move_strays_aside({});
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, 0u);
  // A bare name has no folder to put an aside folder in: skipped, not counted.
  moved = move_strays_aside({fs::path("loose.iwd")});
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, 0u);
}

}  // namespace
}  // namespace zenthor

/*
 * Tests how the launcher finds the game folder. It parses Steam's libraryfolders.vdf text into
 * path strings, builds an ordered list of Steam roots from the Program Files variables, Wine drive
 * folders and home folders, and expands those roots into libraries. Libraries become candidate
 * game folders, and the first candidate that passes is_game_dir is chosen. The GameSearch fixture
 * gives each test a fresh TempProfile and builds Wine-style drive links and fake game folders
 * inside it, so the search sees only what the test made. Many search tests run only on Linux,
 * where the drives are folders of a Wine prefix.
 */
#include "core/game/game_dir.hpp"

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/folders.hpp"
#include "core/platform/path_text.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;

// ---- libraryfolders.vdf ------------------------------------------------------------------------

TEST(ParseLibraryFolders, ReadsOnlyQuotedLowerCasePathLines) {
  // Each case pairs raw file text with the exact list the parser must return, in order and with
  // duplicates kept.
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> paths;
  };
  // The rules these cases pin down: a line counts only when the exact lower-case quoted key "path"
  // is followed by a fully quoted value, and surrounding white space and carriage returns are
  // dropped. Each doubled backslash becomes one and a single one stays, so the file text
  // a\\\b\\\\c\n comes back as a\\b\\c\n, with \n left as two characters.
  const std::vector<Case> cases = {
      {"Windows Steam, doubled backslashes",
       "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Program Files "
       "(x86)\\\\Steam\"\n\t\t\"label\"\t\t\"\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"D:"
       "\\\\Games\\\\"
       "SteamLibrary\"\n\t}\n}\n",
       {"C:\\Program Files (x86)\\Steam", "D:\\Games\\SteamLibrary"}},
      {"Linux Steam, plain paths",
       "\t\t\"path\"\t\t\"/home/player/.local/share/Steam\"\n",
       {"/home/player/.local/share/Steam"}},
      {"single backslashes kept", "\"path\" \"D:\\Games\"", {"D:\\Games"}},
      {"only doubled backslashes reduced", "\"path\" \"a\\\\\\b\\\\\\\\c\\n\"", {"a\\\\b\\\\c\\n"}},
      {"carriage returns",
       "\"path\" \"E:\\\\One\"\r\n\"path\" \"F:\\\\Two\"\r\n",
       {"E:\\One", "F:\\Two"}},
      {"duplicates kept", "\"path\" \"x\"\n\"path\" \"x\"", {"x", "x"}},
      {"no space before the value", "\"path\"\"x\"", {"x"}},
      {"Unicode white space trimmed", "\xc2\xa0\"path\"\xe3\x80\x80\"x\"\xe2\x80\xa8", {"x"}},
      {"empty value", "\"path\" \"\"", {""}},
      {"capital in the key", "\"Path\" \"C:\\\\Steam\"", {}},
      {"value without quotes", "\"path\" C:\\Steam", {}},
      {"value with one quote", "\"path\" \"C:\\Steam", {}},
      {"lone quote", "\"path\" \"", {}},
      {"key alone", "\"path\"", {}},
      {"other key", "\"pathx\" \"a\"", {}},
      {"empty text", "", {}},
  };
  // SCOPED_TRACE adds the case name to any failure, so the one loop still reports which case
  // broke.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_library_folders(c.text), c.paths);
  }
}

// ---- The search --------------------------------------------------------------------------------

// A throwaway player: HOME, a Wine prefix whose drives are folders of the test, no Program Files
// variables.
class GameSearch : public ::testing::Test {
 protected:
  // Makes drive `letter` exist the way Wine does: dosdevices/x: links to ../drive_x.
  fs::path drive(char letter) {
    // Windows drives cannot be faked inside a temp folder, so the helper fails the test rather
    // than touching the machine's real drives.
    if (test::kOnWindows) {
      ADD_FAILURE() << "the drives of a Windows test are the machine's own";
      return {};
    }
    const fs::path prefix = profile_.home() / ".wine";
    // The letter is lower-cased, so drive('C') makes drive_c and dosdevices/c:.
    const std::string lower(1, static_cast<char>(std::tolower(letter)));
    fs::create_directories(prefix / ("drive_" + lower));
    fs::create_directories(prefix / "dosdevices");
    // The check lets a test call drive() twice for one letter; create_directory_symlink fails when
    // the link already exists.
    if (!fs::exists(prefix / "dosdevices" / (lower + ":"))) {
      // A relative target keeps the link resolving inside the prefix wherever the temp profile
      // sits.
      fs::create_directory_symlink("../drive_" + lower, prefix / "dosdevices" / (lower + ":"));
    }
    // The dosdevices link is returned rather than drive_x because the expectations below compare
    // against paths the search builds through dosdevices.
    return prefix / "dosdevices" / (lower + ":");
  }

  // Builds the two things is_game_dir checks for, an iw3mp.exe file and a main folder, as the next
  // test shows.
  static void make_game(const fs::path& folder) {
    test::write_file(folder / "iw3mp.exe", "MZ");
    fs::create_directories(folder / "main");
  }
  // Values are written raw, so callers double backslashes themselves wherever the parser should
  // read single ones, e.g. "C:\\\\Steam" in C++ reads back as C:\Steam.
  static void write_vdf(const fs::path& root, const std::vector<std::string>& values) {
    std::string text = "\"libraryfolders\"\n{\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
      text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + values[i] + "\"\n\t}\n";
    }
    test::write_file(root / "steamapps" / "libraryfolders.vdf", text + "}\n");
  }

  // Each test's files live under profile_.root(), its home is profile_.home(), and its environment
  // changes go through profile_.set_env.
  test::TempProfile profile_;
};

TEST_F(GameSearch, IsGameDirNeedsTheProgramFileAndTheMainFolder) {
  const fs::path root = profile_.root() / "games";
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    bool valid;
  };
  // A folder named iw3mp.exe and a file named main both fail, so the check looks at what kind of
  // entry each one is, not just whether it exists.
  const std::vector<Case> cases = {
      {"both present", make_game, true},
      {"no main folder", [](const fs::path& f) { test::write_file(f / "iw3mp.exe", "MZ"); }, false},
      {"no program", [](const fs::path& f) { fs::create_directories(f / "main"); }, false},
      {"program is a folder",
       [](const fs::path& f) {
         fs::create_directories(f / "iw3mp.exe");
         fs::create_directories(f / "main");
       },
       false},
      {"main is a file",
       [](const fs::path& f) {
         test::write_file(f / "iw3mp.exe", "MZ");
         test::write_file(f / "main", "");
       },
       false},
      {"nothing there", [](const fs::path&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is wiped and remade on each pass, so leftovers from one case cannot make a later
    // case valid.
    fs::remove_all(root);
    fs::create_directories(root);
    c.make(root / "cod4");
    EXPECT_EQ(is_game_dir(root / "cod4"), c.valid);
  }
}

TEST_F(GameSearch, IsGameDirFollowsLinks) {
  ZENTHOR_LINUX_ONLY("needs a file link, which Wine reads as a plain file");
  const fs::path root = profile_.root() / "games";
  make_game(root / "real");
  fs::create_directories(root / "cod4");
  // Both entries are links into real, so is_game_dir must follow links when it checks file and
  // folder kinds.
  fs::create_symlink(root / "real" / "iw3mp.exe", root / "cod4" / "iw3mp.exe");
  fs::create_directory_symlink(root / "real" / "main", root / "cod4" / "main");
  EXPECT_TRUE(is_game_dir(root / "cod4"));
}

// On Windows the Steam roots start at the Program Files folders the environment names.
TEST_F(GameSearch, ProgramFilesSteamComesFirstAndItsLibraryIsSearched) {
  ZENTHOR_WINDOWS_ONLY("the other roots are drive folders of the Wine prefix the test makes");
  const fs::path x86 = profile_.root() / "Program Files (x86)";
  const fs::path plain = profile_.root() / "Program Files";
  // Pointing both variables into the temp profile makes the first two roots predictable.
  profile_.set_env("ProgramFiles(x86)", platform::path_to_utf8(x86));
  profile_.set_env("ProgramFiles", platform::path_to_utf8(plain));
  const std::vector<fs::path> roots = steam_roots();
  // ASSERT rather than EXPECT, so roots[1] is never read past the end.
  ASSERT_GE(roots.size(), 2u);
  EXPECT_EQ(roots[0], x86 / "Steam");
  EXPECT_EQ(roots[1], plain / "Steam");

  const fs::path library = profile_.root() / "Games" / "SteamLibrary";
  fs::create_directories(plain / "Steam");
  // C:\Nowhere holds no game, so the search must go on to the second listed library.
  write_vdf(plain / "Steam", {"C:\\Nowhere", platform::path_to_utf8(library)});
  make_game(library / "steamapps" / "common" / "Call of Duty 4 Modern Warfare");
  // At this point only the plain Program Files root has a library file, so the game is reached
  // through it under the Modern Warfare folder name.
  EXPECT_EQ(detect_game_dir(), library / "steamapps" / "common" / "Call of Duty 4 Modern Warfare");

  // The x86 root has no libraryfolders.vdf, yet its own steamapps/common is searched, and because
  // that root comes first its copy now wins.
  make_game(x86 / "Steam" / "steamapps" / "common" / "Call of Duty 4");
  EXPECT_EQ(detect_game_dir(), x86 / "Steam" / "steamapps" / "common" / "Call of Duty 4");
}

TEST_F(GameSearch, SteamRootsInTheirFixedOrder) {
  ZENTHOR_LINUX_ONLY(
      "makes the drives as folders of a Wine prefix; on Windows they are the machine's own");
  const fs::path c = drive('C');
  const fs::path e = drive('E');
  // A Windows-style value is mapped onto drive C of the prefix, while the Unix path given for
  // ProgramFiles is used as it stands.
  profile_.set_env("ProgramFiles(x86)", "C:\\Program Files (x86)");
  profile_.set_env("ProgramFiles", "/opt/programs");
  const fs::path home = profile_.home();
  // Expected order: the two Program Files roots, then Steam, SteamLibrary and Games/Steam on each
  // existing drive in letter order, then the two home folders. D was never made, so it adds
  // nothing.
  EXPECT_EQ(steam_roots(), (std::vector<fs::path>{
                               c / "Program Files (x86)" / "Steam",
                               "/opt/programs/Steam",
                               c / "Steam",
                               c / "SteamLibrary",
                               c / "Games" / "Steam",
                               e / "Steam",
                               e / "SteamLibrary",
                               e / "Games" / "Steam",
                               home / ".steam" / "steam",
                               home / ".local" / "share" / "Steam",
                           }));

  // Unset variables and absent drives contribute nothing; WINEPREFIX moves the drives.
  profile_.set_env("ProgramFiles(x86)", std::nullopt);
  profile_.set_env("ProgramFiles", std::nullopt);
  // A WINEPREFIX with no drives removes C and E, so the drives are taken from WINEPREFIX when it
  // is set rather than from ~/.wine.
  profile_.set_env("WINEPREFIX", (profile_.root() / "empty-prefix").string());
  EXPECT_EQ(steam_roots(), (std::vector<fs::path>{home / ".steam" / "steam",
                                                  home / ".local" / "share" / "Steam"}));
}

TEST_F(GameSearch, LibrariesEachOnceInFirstSeenOrder) {
  ZENTHOR_LINUX_ONLY(
      "makes the drives as folders of a Wine prefix; on Windows they are the machine's own");
  const fs::path c = drive('C');
  const fs::path d = drive('D');
  const fs::path linux_library = profile_.root() / "linux-library";
  fs::create_directories(c / "Steam");
  fs::create_directories(c / "SteamLibrary");
  // The first root lists itself, a library on D:, the second root and a missing drive.
  write_vdf(c / "Steam",
            {"C:\\\\Steam", "D:\\\\Games\\\\SteamLibrary", "C:\\\\SteamLibrary", "Q:\\\\Nowhere"});
  // The second root is already listed, but its own file is still read.
  write_vdf(c / "SteamLibrary", {"D:\\\\Games\\\\SteamLibrary", linux_library.string()});
  // A root that is a file, not a folder, contributes nothing.
  test::write_file(c / "Games" / "Steam", "not a folder");

  // c/./Steam names the same folder as c/Steam through a dot segment and must not be added twice;
  // c/missing does not exist.
  const std::vector<fs::path> roots = {c / "Steam", c / "SteamLibrary", c / "Games" / "Steam",
                                       c / "." / "Steam", c / "missing"};
  // Roots and listed libraries come out in first-seen order: C:\Steam once, though it is both a
  // root and listed, then the D: library, C:\SteamLibrary, and the Linux library found only in the
  // second root's file.
  EXPECT_EQ(steam_libraries(roots),
            (std::vector<fs::path>{c / "Steam", d / "Games" / "SteamLibrary", c / "SteamLibrary",
                                   linux_library}));
}

TEST_F(GameSearch, LibraryFileThatIsNotUtf8IsSkipped) {
  const fs::path root = profile_.root() / "steam";
  fs::create_directories(root);
  // A byte that is not valid UTF-8 makes the whole file ignored, including the valid path line
  // before it, yet the root itself is still returned as a library.
  test::write_file(root / "steamapps" / "libraryfolders.vdf",
                   "\"path\" \"/library/one\"\n\"label\" \"\xff\"\n");
  EXPECT_EQ(steam_libraries({root}), (std::vector<fs::path>{root}));
}

TEST_F(GameSearch, CandidatesSteamFirstThenFixedFolders) {
  ZENTHOR_LINUX_ONLY(
      "makes the drives as folders of a Wine prefix; on Windows they are the machine's own");
  const fs::path c = drive('C');
  const fs::path d = drive('D');
  drive('E');  // E: holds no fixed candidates
  const std::vector<fs::path> libraries = {"/lib/one", "/lib/two"};
  const fs::path retail = "Call of Duty 4 - Modern Warfare";
  // For each library in the given order come its two steamapps/common names; then the retail
  // folders under C's Program Files (x86) and Program Files; then Games on C and D; then the top
  // of C and D, each with three spellings.
  EXPECT_EQ(game_dir_candidates(libraries),
            (std::vector<fs::path>{
                "/lib/one/steamapps/common/Call of Duty 4",
                "/lib/one/steamapps/common/Call of Duty 4 Modern Warfare",
                "/lib/two/steamapps/common/Call of Duty 4",
                "/lib/two/steamapps/common/Call of Duty 4 Modern Warfare",
                c / "Program Files (x86)" / "Activision" / retail,
                c / "Program Files" / "Activision" / retail,
                c / "Games" / "Call of Duty 4",
                c / "Games" / "CoD4",
                c / "Games" / "cod4",
                d / "Games" / "Call of Duty 4",
                d / "Games" / "CoD4",
                d / "Games" / "cod4",
                c / "Call of Duty 4",
                c / "CoD4",
                c / "cod4",
                d / "Call of Duty 4",
                d / "CoD4",
                d / "cod4",
            }));
}

TEST_F(GameSearch, SteamCopyWinsOverFixedFolders) {
  ZENTHOR_LINUX_ONLY(
      "makes the drives as folders of a Wine prefix; on Windows they are the machine's own");
  const fs::path c = drive('C');
  // Alone, the fixed folder is found.
  make_game(c / "Games" / "Call of Duty 4");
  EXPECT_EQ(detect_game_dir(), c / "Games" / "Call of Duty 4");

  // C:\SteamLibrary is a default root, so its library is searched without any library file, and
  // Steam candidates come before fixed folders.
  const fs::path steam_copy = c / "SteamLibrary" / "steamapps" / "common" / "Call of Duty 4";
  make_game(steam_copy);
  EXPECT_EQ(detect_game_dir(), steam_copy);
}

TEST_F(GameSearch, FirstLibraryInTheListWins) {
  ZENTHOR_LINUX_ONLY(
      "makes the drives as folders of a Wine prefix; on Windows they are the machine's own");
  const fs::path c = drive('C');
  const fs::path d = drive('D');
  fs::create_directories(c / "Steam");
  // List order decides. Later is listed first, so its Modern Warfare copy beats Earlier's copy,
  // even though "Call of Duty 4" is the first name tried within one library.
  write_vdf(c / "Steam", {"D:\\\\Later", "D:\\\\Earlier"});
  make_game(d / "Earlier" / "steamapps" / "common" / "Call of Duty 4");
  make_game(d / "Later" / "steamapps" / "common" / "Call of Duty 4 Modern Warfare");
  EXPECT_EQ(detect_game_dir(),
            d / "Later" / "steamapps" / "common" / "Call of Duty 4 Modern Warfare");
}

TEST_F(GameSearch, FixedFoldersOnlyOnDrivesCAndD) {
  ZENTHOR_LINUX_ONLY(
      "makes the drives as folders of a Wine prefix; on Windows they are the machine's own");
  const fs::path e = drive('E');
  // E:\Games is not among the fixed candidates, so nothing is found.
  make_game(e / "Games" / "Call of Duty 4");
  EXPECT_EQ(detect_game_dir(), std::nullopt);

  // E:\SteamLibrary is a Steam root on any existing drive, so the same game becomes visible there.
  make_game(e / "SteamLibrary" / "steamapps" / "common" / "Call of Duty 4");
  EXPECT_EQ(detect_game_dir(), e / "SteamLibrary" / "steamapps" / "common" / "Call of Duty 4");
}

// Steam's Linux folders, under the user's profile folder (on Windows the same names are tried).
TEST_F(GameSearch, LinuxSteamAndItsLibraries) {
  const fs::path steam =
      *platform::known_folder(platform::KnownFolder::Profile) / ".local" / "share" / "Steam";
  const fs::path library = profile_.root() / "mnt" / "games" / "SteamLibrary";
  fs::create_directories(steam);
  // The Steam folder lists itself and an outside library, and only the outside library holds the
  // game.
  write_vdf(steam, {steam.string(), library.string()});
  make_game(library / "steamapps" / "common" / "Call of Duty 4");
  EXPECT_EQ(detect_game_dir(), library / "steamapps" / "common" / "Call of Duty 4");
}

TEST_F(GameSearch, NothingFound) {
  ZENTHOR_LINUX_ONLY(
      "makes the drives as folders of a Wine prefix; on Windows they are the machine's own");
  // Existing but empty drives give nullopt, not a default folder.
  drive('C');
  drive('D');
  EXPECT_EQ(detect_game_dir(), std::nullopt);
}

}  // namespace
}  // namespace zenthor

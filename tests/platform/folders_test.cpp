/*
 * Tests where the known folders and the temporary folder are found, against a TempProfile that
 * gives each test its own home, root and environment. Windows tests expect the shell's folders
 * under that home, and TMP or TEMP for the temporary folder. Linux tests expect the XDG rules:
 * absolute variables only, HOME as the fallback, and Documents only when such a folder exists.
 * Each test is skipped on the other system.
 */
#include "core/platform/folders.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::platform {
namespace {

namespace fs = std::filesystem;
using test::TempProfile;
using test::write_file;

// Shared skip reason for every Linux-only test below.
constexpr char kXdgOnly[] = "the Linux meaning of the folders (XDG variables, HOME, TMPDIR)";

// On Windows the folders are the shell's, which the test profile redirects in the registry.
TEST(KnownFolder, WindowsFoldersAreTheShellsKnownFolders) {
  ZENTHOR_WINDOWS_ONLY("the shell's known folders");
  TempProfile profile;
  EXPECT_EQ(known_folder(KnownFolder::LocalAppData), profile.home() / "AppData" / "Local");
  EXPECT_EQ(known_folder(KnownFolder::Documents), profile.home() / "Documents");
  // On Windows the game folder does not change the local app data folder, and no Wine prefix is
  // found.
  EXPECT_EQ(program_local_app_data("C:\\Games\\CoD4"), profile.home() / "AppData" / "Local");
  EXPECT_EQ(wine_prefix_for("C:\\Games\\CoD4"), std::nullopt);
  auto user = known_folder(KnownFolder::Profile);
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->is_absolute());
  EXPECT_TRUE(fs::is_directory(*user));
}

TEST(TempDir, WindowsTempFolderFollowsTmpWithoutClosingSeparator) {
  ZENTHOR_WINDOWS_ONLY("GetTempPath reads TMP, then TEMP, then USERPROFILE");
  TempProfile profile;
  const fs::path folder = profile.root() / "tmp";
  // The trailing backslash on TMP must not appear in the result. Once TMP is unset, TEMP gives the
  // same folder.
  profile.set_env("TMP", folder.string() + "\\");
  EXPECT_EQ(temp_dir(), folder);
  profile.set_env("TMP", std::nullopt);
  profile.set_env("TEMP", folder.string());
  EXPECT_EQ(temp_dir(), folder);
}

TEST(KnownFolder, LocalAppDataFollowsXdgDataHomeElseHome) {
  ZENTHOR_LINUX_ONLY(kXdgOnly);
  TempProfile profile;
  profile.set_env("XDG_DATA_HOME", "/srv/data");
  EXPECT_EQ(known_folder(KnownFolder::LocalAppData), fs::path("/srv/data"));
  // Relative or empty values are not trusted (XDG rule) and fall through to HOME.
  for (const char* ignored : {"relative/data", ""}) {
    profile.set_env("XDG_DATA_HOME", ignored);
    EXPECT_EQ(known_folder(KnownFolder::LocalAppData), profile.home() / ".local" / "share");
  }
  // XDG_DATA_HOME is still empty from the loop, so HOME is the only route left. A relative HOME
  // yields no folder rather than a relative one.
  profile.set_env("HOME", "not/absolute");
  EXPECT_EQ(known_folder(KnownFolder::LocalAppData), std::nullopt);
}

TEST(KnownFolder, ProfileIsHome) {
  ZENTHOR_LINUX_ONLY(kXdgOnly);
  TempProfile profile;
  EXPECT_EQ(known_folder(KnownFolder::Profile), profile.home());
  profile.set_env("HOME", std::nullopt);
  EXPECT_EQ(known_folder(KnownFolder::Profile), std::nullopt);
}

TEST(KnownFolder, DocumentsOnlyWhenTheFolderExists) {
  ZENTHOR_LINUX_ONLY(kXdgOnly);
  TempProfile profile;
  const fs::path documents = profile.home() / "Documents";
  // The fresh profile home has no Documents folder, so nothing is returned until one is made.
  EXPECT_EQ(known_folder(KnownFolder::Documents), std::nullopt);
  fs::create_directories(documents);
  EXPECT_EQ(known_folder(KnownFolder::Documents), documents);

  // A file of that name is no folder.
  fs::remove(documents);
  write_file(documents, "");
  EXPECT_EQ(known_folder(KnownFolder::Documents), std::nullopt);
}

TEST(KnownFolder, DocumentsFromUserDirsWhenTheVariableIsUnset) {
  ZENTHOR_LINUX_ONLY(kXdgOnly);
  TempProfile profile;
  // With the variable gone, the lookup must read user-dirs.dirs.
  profile.set_env("XDG_DOCUMENTS_DIR", std::nullopt);
  const fs::path user_dirs = profile.home() / ".config" / "user-dirs.dirs";
  fs::create_directories(profile.home() / "Dokumente");
  fs::create_directories(profile.home() / "Documents");

  // $HOME is expanded and other entries are ignored. The file's Dokumente wins even though
  // Documents also exists.
  write_file(user_dirs,
             "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(known_folder(KnownFolder::Documents), profile.home() / "Dokumente");

  write_file(user_dirs, "XDG_DOCUMENTS_DIR=\"$HOME\"\n");  // turned off: the home folder
  EXPECT_EQ(known_folder(KnownFolder::Documents), profile.home());

  // An absolute path is taken as written. The folder is made only after the file is written, so
  // the existence check happens at lookup time.
  write_file(user_dirs, "XDG_DOCUMENTS_DIR=\"" + (profile.root() / "docs").string() + "\"\n");
  fs::create_directories(profile.root() / "docs");
  EXPECT_EQ(known_folder(KnownFolder::Documents), profile.root() / "docs");

  fs::remove(user_dirs);
  // Without the file, the lookup falls back to the home's Documents folder.
  EXPECT_EQ(known_folder(KnownFolder::Documents), profile.home() / "Documents");
}

TEST(TempDir, TmpdirWhenAbsoluteElseSlashTmp) {
  ZENTHOR_LINUX_ONLY(kXdgOnly);
  TempProfile profile;
  // The profile points TMPDIR under its root. A relative or missing TMPDIR gives /tmp.
  EXPECT_EQ(temp_dir(), profile.root() / "tmp");
  profile.set_env("TMPDIR", "relative");
  EXPECT_EQ(temp_dir(), fs::path("/tmp"));
  profile.set_env("TMPDIR", std::nullopt);
  EXPECT_EQ(temp_dir(), fs::path("/tmp"));
}

}  // namespace
}  // namespace zenthor::platform

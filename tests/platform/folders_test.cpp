#include "core/platform/folders.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/temp_profile.hpp"

namespace zenthor::platform {
namespace {

namespace fs = std::filesystem;
using test::TempProfile;
using test::write_file;

TEST(KnownFolder, LocalAppDataFollowsXdgDataHomeElseHome) {
  TempProfile profile;
  profile.set_env("XDG_DATA_HOME", "/srv/data");
  EXPECT_EQ(known_folder(KnownFolder::LocalAppData), fs::path("/srv/data"));
  // Relative or empty values are not trusted (XDG rule) and fall through to HOME.
  for (const char* ignored : {"relative/data", ""}) {
    profile.set_env("XDG_DATA_HOME", ignored);
    EXPECT_EQ(known_folder(KnownFolder::LocalAppData), profile.home() / ".local" / "share");
  }
  profile.set_env("HOME", "not/absolute");
  EXPECT_EQ(known_folder(KnownFolder::LocalAppData), std::nullopt);
}

TEST(KnownFolder, ProfileIsHome) {
  TempProfile profile;
  EXPECT_EQ(known_folder(KnownFolder::Profile), profile.home());
  profile.set_env("HOME", std::nullopt);
  EXPECT_EQ(known_folder(KnownFolder::Profile), std::nullopt);
}

TEST(KnownFolder, DocumentsOnlyWhenTheFolderExists) {
  TempProfile profile;
  const fs::path documents = profile.home() / "Documents";
  EXPECT_EQ(known_folder(KnownFolder::Documents), std::nullopt);
  fs::create_directories(documents);
  EXPECT_EQ(known_folder(KnownFolder::Documents), documents);

  // A file of that name is no folder.
  fs::remove(documents);
  write_file(documents, "");
  EXPECT_EQ(known_folder(KnownFolder::Documents), std::nullopt);
}

TEST(KnownFolder, DocumentsFromUserDirsWhenTheVariableIsUnset) {
  TempProfile profile;
  profile.set_env("XDG_DOCUMENTS_DIR", std::nullopt);
  const fs::path user_dirs = profile.home() / ".config" / "user-dirs.dirs";
  fs::create_directories(profile.home() / "Dokumente");
  fs::create_directories(profile.home() / "Documents");

  write_file(user_dirs,
             "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(known_folder(KnownFolder::Documents), profile.home() / "Dokumente");

  write_file(user_dirs, "XDG_DOCUMENTS_DIR=\"$HOME\"\n");  // turned off: the home folder
  EXPECT_EQ(known_folder(KnownFolder::Documents), profile.home());

  write_file(user_dirs, "XDG_DOCUMENTS_DIR=\"" + (profile.root() / "docs").string() + "\"\n");
  fs::create_directories(profile.root() / "docs");
  EXPECT_EQ(known_folder(KnownFolder::Documents), profile.root() / "docs");

  fs::remove(user_dirs);
  EXPECT_EQ(known_folder(KnownFolder::Documents), profile.home() / "Documents");
}

TEST(TempDir, TmpdirWhenAbsoluteElseSlashTmp) {
  TempProfile profile;
  EXPECT_EQ(temp_dir(), profile.root() / "tmp");
  profile.set_env("TMPDIR", "relative");
  EXPECT_EQ(temp_dir(), fs::path("/tmp"));
  profile.set_env("TMPDIR", std::nullopt);
  EXPECT_EQ(temp_dir(), fs::path("/tmp"));
}

}  // namespace
}  // namespace zenthor::platform

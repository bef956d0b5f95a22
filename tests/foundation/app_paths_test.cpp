/*
 * Checks where AppPaths places the launcher's files under a TempProfile. Every per-user file sits
 * in the data folder, and each path is worked out again on every call, so changing the profile's
 * local app data moves them. The default backup folder is in Documents, or in the home folder when
 * Documents is missing. No lookup creates anything on disk. The side config file sits beside the
 * running executable.
 */
#include "core/foundation/app_paths.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/platform/process_info.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using test::TempProfile;

// A Linux account may lack the folders (unset variables); every Windows account has them.
constexpr char kAlwaysThereOnWindows[] = "a missing user folder (Windows always has one)";

TEST(AppPaths, EveryLocationLivesInTheDataFolderUnderLocalAppData) {
  TempProfile profile;
  const fs::path data = profile.data_dir();
  // Each named file or folder is the data folder joined with a fixed name, and none of them is
  // created by the lookups.
  EXPECT_EQ(AppPaths::data_dir(), data);
  EXPECT_EQ(AppPaths::settings_file(), data / "settings.json");
  EXPECT_EQ(AppPaths::hash_cache_file(), data / "hash-cache.json");
  EXPECT_EQ(AppPaths::manifest_cache_file(), data / "manifest-cache.json");
  EXPECT_EQ(AppPaths::log_file(), data / "launcher.log");
  EXPECT_EQ(AppPaths::downloads_dir(), data / "downloads");
  EXPECT_FALSE(fs::exists(data)) << "asking for a location creates nothing";
}

TEST(AppPaths, ComputedAnewOnEveryCall) {
  TempProfile profile;
  const fs::path before = AppPaths::log_file();
  // The new folder is created first, because on Windows only an existing folder is named.
  fs::create_directories(profile.root() / "elsewhere");  // Windows names only a folder that exists
  profile.set_local_app_data(profile.root() / "elsewhere");
  // The log path follows the new local app data, with the ZenthorLauncher folder under it.
  EXPECT_EQ(AppPaths::log_file(),
            profile.root() / "elsewhere" / "ZenthorLauncher" / "launcher.log");
  EXPECT_NE(AppPaths::log_file(), before);
}

TEST(AppPaths, DefaultBackupFolderIsInDocuments) {
  TempProfile profile;
  fs::create_directories(profile.home() / "Documents");
  EXPECT_EQ(AppPaths::default_backup_dir(), profile.home() / "Documents" / "Call of Duty 4 backup");
  // The backup path is only computed; the folder itself must not appear.
  EXPECT_FALSE(fs::exists(profile.home() / "Documents" / "Call of Duty 4 backup"));
}

TEST(AppPaths, NoDocumentsUsesTheProfileFolder) {
  // This check applies to Linux only, for the reason given in kAlwaysThereOnWindows.
  ZENTHOR_LINUX_ONLY(kAlwaysThereOnWindows);
  TempProfile profile;  // its Documents folder does not exist
  EXPECT_EQ(AppPaths::default_backup_dir(), profile.home() / "Call of Duty 4 backup");
}

// No LocalAppData, Documents or profile folder: private_fallback_test.cpp.

TEST(AppPaths, SideConfigIsBesideTheExecutable) {
  auto exe = platform::executable_path();
  ASSERT_TRUE(exe.has_value());
  // Compared with the folder of the executable path reported by the platform layer.
  EXPECT_EQ(AppPaths::side_config_file(), exe->parent_path() / "launcher.json");
}

}  // namespace
}  // namespace zenthor

// The launcher's folders when the user has no home: a folder of the user's own in the shared
// temporary folder, never one another user made there. (Linux only: Windows always has the
// known folders, and its temporary folder is the user's own.)

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/settings.hpp"
#include "tests/support/file_owner.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using test::TempProfile;

// A profile with neither HOME nor XDG_DATA_HOME nor Documents: every fallback is taken.
class NoHome : public ::testing::Test {
 protected:
  NoHome() {
    profile_.set_env("XDG_DATA_HOME", std::nullopt);
    profile_.set_env("XDG_DOCUMENTS_DIR", std::nullopt);
    profile_.set_env("HOME", std::nullopt);
  }
  fs::path temp() const { return profile_.root() / "tmp"; }
  fs::path own_folder() const {
    return temp() / ("zenthor-" + std::to_string(test::this_user_id()));
  }

  TempProfile profile_;
};

// A settings text that, if read, would choose the list and the game's arguments.
const std::string kPlantedSettings =
    R"({"manifest_url": "http://127.0.0.9/planted.json", "extra_launch_args": ["+exec", "x"]})";

TEST_F(NoHome, FallbackIsAnOwnerOnlyFolderOfThisUser) {
  EXPECT_EQ(AppPaths::data_dir(), own_folder() / "ZenthorLauncher");
  EXPECT_EQ(AppPaths::settings_file(), own_folder() / "ZenthorLauncher" / "settings.json");
  EXPECT_EQ(AppPaths::default_backup_dir(), own_folder() / "Call of Duty 4 backup");
  ASSERT_TRUE(fs::is_directory(own_folder()));
  EXPECT_EQ(fs::status(own_folder()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(test::owner_of(own_folder()), test::this_user_id());
}

TEST_F(NoHome, OwnFolderWithReadBitsIsMadeOwnerOnlyAndUsed) {
  fs::create_directories(own_folder());
  fs::permissions(own_folder(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  EXPECT_EQ(AppPaths::data_dir(), own_folder() / "ZenthorLauncher");
  EXPECT_EQ(fs::status(own_folder()).permissions(), fs::perms::owner_all);
}

TEST_F(NoHome, AFolderAnotherUserCouldHavePlantedIsNeverRead) {
  struct Plant {
    const char* name;
    void (*make)(const fs::path& folder, const fs::path& temp);
  };
  const Plant plants[] = {
      {"made by another user",
       [](const fs::path& folder, const fs::path&) {
         fs::create_directories(folder);
         fs::permissions(folder, fs::perms::owner_all);
         test::give_to_another_user(folder);
       }},
      {"writable by its group",
       [](const fs::path& folder, const fs::path&) {
         fs::create_directories(folder);
         fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all);
       }},
      {"writable by everyone",
       [](const fs::path& folder, const fs::path&) {
         fs::create_directories(folder);
         fs::permissions(folder, fs::perms::all);
       }},
      {"a link to another user's folder",
       [](const fs::path& folder, const fs::path& temp) {
         fs::create_directories(temp / "theirs");
         fs::permissions(temp / "theirs", fs::perms::owner_all);
         test::give_to_another_user(temp / "theirs");
         fs::create_directory_symlink(temp / "theirs", folder);
       }},
  };
  for (const auto& plant : plants) {
    SCOPED_TRACE(plant.name);
    fs::remove_all(own_folder());
    fs::remove_all(temp() / "theirs");
    plant.make(own_folder(), temp());
    // The settings file as the plant laid it, and where the folder once was: the shared one.
    const fs::path planted = own_folder() / "ZenthorLauncher" / "settings.json";
    test::write_file(planted, kPlantedSettings);
    test::write_file(temp() / "ZenthorLauncher" / "settings.json", kPlantedSettings);
    const auto perms_before = fs::symlink_status(own_folder()).permissions();

    const fs::path data = AppPaths::data_dir();
    EXPECT_NE(data.parent_path(), own_folder());
    EXPECT_NE(data.parent_path(), temp());
    EXPECT_FALSE(fs::exists(data)) << data;
    EXPECT_NE(AppPaths::default_backup_dir().parent_path(), own_folder());
    EXPECT_EQ(Settings::load(), Settings::defaults());
    // Nothing is written either: the first write the launcher makes fails.
    auto saved = Settings::defaults().save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(test::read_file_text(planted), kPlantedSettings);
    EXPECT_EQ(fs::symlink_status(own_folder()).permissions(), perms_before) << "left untouched";
  }
}

}  // namespace
}  // namespace zenthor

#include "core/game/mod_base.hpp"

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/wait.h>
#endif

#include "core/platform/folders.hpp"
#include "core/platform/process_info.hpp"
#include "tests/support/folder_link.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;

bool folder_is_empty(const fs::path& folder) { return fs::is_empty(folder); }

#ifndef _WIN32
// What a child process reported back.
struct ChildReport {
  bool ran = false;  // false: no read-only folder could be had here
  std::string text;  // the body's answer, or why it could not run
};

// Runs `body` in a child process for which `folder` is read-only even though tests run as root:
// a read-only bind mount in a private mount namespace, or, where mounting is not allowed, the
// child gives up root for an unprivileged user while the folder has no write permission. The
// parent's view of the folder never changes.
ChildReport run_with_read_only_folder(const fs::path& folder,
                                      const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {false, "pipe failed"};
  // For the unprivileged fallback: the user must reach the folder but not write into it.
  const auto saved_perms = fs::status(folder).permissions();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    auto answer = [&](const std::string& text) {
      [[maybe_unused]] auto written = ::write(pipe_fds[1], text.data(), text.size());
      ::_exit(0);
    };
    const char* path = folder.c_str();
    bool mounted = ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount(path, path, nullptr, MS_BIND, nullptr) == 0 &&
                   ::mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (!mounted) {
      const std::string mount_error = std::strerror(errno);
      std::error_code ec;
      fs::permissions(folder,
                      fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                      ec);
      const uid_t nobody = 65534;
      // Without root the missing write permission is enough.
      bool dropped = ::geteuid() != 0 ||
                     (::setgroups(0, nullptr) == 0 && ::setresgid(nobody, nobody, nobody) == 0 &&
                      ::setresuid(nobody, nobody, nobody) == 0);
      if (ec || !dropped) {
        answer("skip:no read-only bind mount (" + mount_error + ") and no unprivileged user");
      }
    }
    answer("ran:" + body());
  }
  ::close(pipe_fds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::error_code ignored;
  fs::permissions(folder, saved_perms, ignored);
  if (report.starts_with("ran:")) return {true, report.substr(4)};
  if (report.starts_with("skip:")) return {false, report.substr(5)};
  return {false, "child failed without a report"};
}

// The account name Wine names its user folder after.
std::string wine_user() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry ? entry->pw_name : "user";
}
#endif

class ModBase : public ::testing::Test {
 protected:
  ModBase() {
    fs::create_directories(game());
    if (test::kOnWindows) return;
    fs::create_directories(wine_prefix() / "drive_c");
    // An unprivileged child must be able to reach the game folder and create the data folder.
    for (const fs::path& folder : {profile_.root(), profile_.home(), game().parent_path()}) {
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    fs::permissions(wine_prefix(), fs::perms::all);
    fs::permissions(wine_prefix() / "drive_c", fs::perms::all);
  }

  fs::path game() const { return profile_.root() / "games" / "cod4"; }
  fs::path wine_prefix() const { return profile_.home() / ".wine"; }
  // The game data folder inside a prefix, for the prefix's user.
  static fs::path data_in(const fs::path& prefix, const std::string& user) {
    return prefix / "drive_c" / "users" / user / "AppData" / "Local" / "CallofDuty4MW";
  }
  // Windows: in the local application data folder the profile redirects.
  fs::path data() const {
#ifdef _WIN32
    return *platform::known_folder(platform::KnownFolder::LocalAppData) / "CallofDuty4MW";
#else
    return data_in(wine_prefix(), wine_user());
#endif
  }
  std::string probe_name() const {
    return ".zenthor-launcher-write-test-" + std::to_string(platform::current_pid());
  }

  test::TempProfile profile_;
};

TEST_F(ModBase, WritableGameFolderIsTheBaseAndKeepsNoTestFile) {
  EXPECT_TRUE(is_writable_dir(game()));
  EXPECT_TRUE(folder_is_empty(game()));
  EXPECT_EQ(mod_base_dir(game()), game());
  EXPECT_TRUE(folder_is_empty(game()));
  EXPECT_FALSE(fs::exists(data()));
}

TEST_F(ModBase, StaleTestFileIsReplacedAndRemoved) {
  test::write_file(game() / probe_name(), "left by a crash");
  EXPECT_TRUE(is_writable_dir(game()));
  EXPECT_TRUE(folder_is_empty(game()));
}

// A link left at the test file's name is removed itself; what it points to is never opened.
TEST_F(ModBase, StaleTestLinkIsRemovedWithoutTouchingItsTarget) {
  ZENTHOR_LINUX_ONLY("needs a file link, which Wine reads as a plain file");
  const fs::path victim = profile_.root() / "victim";
  test::write_file(victim, "keep me");
  fs::create_symlink(victim, game() / probe_name());
  EXPECT_TRUE(is_writable_dir(game()));
  EXPECT_TRUE(folder_is_empty(game()));
  EXPECT_EQ(test::read_file_text(victim), "keep me");
}

// The game folder itself may be a link (the scan then refuses it by name); the write test looks
// through it as the player named it.
TEST_F(ModBase, LinkedGameFolderIsTestedWhereItLeads) {
  const fs::path linked = profile_.root() / "linked-cod4";
  test::make_folder_link(game(), linked);
  EXPECT_TRUE(is_writable_dir(linked));
  EXPECT_TRUE(folder_is_empty(game()));
}

TEST_F(ModBase, MissingFolderIsNotWritable) { EXPECT_FALSE(is_writable_dir(game() / "missing")); }

// The game reads its data folder inside the Wine or Proton prefix it runs in, never in the Linux
// user's own data folder.
TEST_F(ModBase, GameDataFolderIsInTheLocalApplicationData) {
  ZENTHOR_WINDOWS_ONLY("on Linux it is inside the Wine prefix the game runs in");
  EXPECT_EQ(game_data_dir(game()), data());
  EXPECT_EQ(game_data_dir(profile_.root() / "elsewhere"), data());
}

TEST_F(ModBase, GameDataFolderIsInsideThePrefixTheGameRunsIn) {
#ifdef _WIN32
  ZENTHOR_LINUX_ONLY("the game runs in a Wine or Proton prefix only on Linux");
#else
  const fs::path explicit_prefix = profile_.root() / "prefixes" / "cod4";
  const fs::path library = profile_.root() / "SteamLibrary" / "steamapps";
  const fs::path steam_game = library / "common" / "Call of Duty 4";
  const fs::path proton_prefix = library / "compatdata" / "7940" / "pfx";
  for (const fs::path& prefix : {explicit_prefix, proton_prefix}) {
    fs::create_directories(prefix / "drive_c");
  }

  struct Case {
    const char* name;
    std::optional<std::string> wineprefix;
    fs::path game;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"WINEPREFIX", explicit_prefix.string(), game(), data_in(explicit_prefix, wine_user())},
      {"WINEPREFIX before Steam", explicit_prefix.string(), steam_game,
       data_in(explicit_prefix, wine_user())},
      {"Proton prefix of the Steam library", std::nullopt, steam_game,
       data_in(proton_prefix, "steamuser")},
      {"~/.wine", std::nullopt, game(), data()},
      {"relative WINEPREFIX is unset", "prefixes/cod4", game(), data()},
      {"prefix not made yet", (profile_.root() / "none").string(), game(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile_.set_env("WINEPREFIX", c.wineprefix);
    EXPECT_EQ(game_data_dir(c.game), c.expected);
  }

  // A Steam library without the game's Proton prefix has no data folder yet.
  fs::remove_all(proton_prefix);
  profile_.set_env("WINEPREFIX", std::nullopt);
  EXPECT_EQ(game_data_dir(steam_game), std::nullopt);
  // Nor does a user without a home and no prefix.
  profile_.set_env("HOME", std::nullopt);
  EXPECT_EQ(game_data_dir(game()), std::nullopt);
  // The launcher's own data folder stays where it was.
  EXPECT_FALSE(fs::exists(profile_.home() / ".local" / "share" / "CallofDuty4MW"));
#endif
}

TEST_F(ModBase, ReadOnlyGameFolderMovesTheBaseToTheGameDataFolder) {
#ifdef _WIN32
  ZENTHOR_LINUX_ONLY(
      "a read-only folder needs a bind mount or an unprivileged user; under Wine, run as root, "
      "every folder is writable");
#else
  auto report = run_with_read_only_folder(game(), [&] {
    std::string writable = is_writable_dir(game()) ? "writable" : "read-only";
    return writable + "|" + mod_base_dir(game()).string();
  });
  if (!report.ran) GTEST_SKIP() << report.text;
  EXPECT_EQ(report.text, "read-only|" + data().string());
  EXPECT_TRUE(fs::is_directory(data()));  // created with its parents
  EXPECT_TRUE(folder_is_empty(game()));
#endif
}

TEST_F(ModBase, ReadOnlyGameFolderStaysTheBaseWithoutAPrefix) {
#ifdef _WIN32
  ZENTHOR_LINUX_ONLY(
      "a read-only folder needs a bind mount or an unprivileged user; under Wine, run as root, "
      "every folder is writable");
#else
  fs::remove_all(wine_prefix());
  auto report = run_with_read_only_folder(game(), [&] { return mod_base_dir(game()).string(); });
  if (!report.ran) GTEST_SKIP() << report.text;
  EXPECT_EQ(report.text, game().string());
  EXPECT_FALSE(fs::exists(wine_prefix()));
#endif
}

TEST_F(ModBase, ReadOnlyGameFolderStaysTheBaseWithoutAGameDataFolder) {
#ifdef _WIN32
  ZENTHOR_LINUX_ONLY(
      "a read-only folder needs a bind mount or an unprivileged user; under Wine, run as root, "
      "every folder is writable");
#else
  // The prefix's users folder is a file, so the data folder cannot be created.
  test::write_file(wine_prefix() / "drive_c" / "users", "");
  auto report = run_with_read_only_folder(game(), [&] { return mod_base_dir(game()).string(); });
  if (!report.ran) GTEST_SKIP() << report.text;
  EXPECT_EQ(report.text, game().string());
#endif
}

}  // namespace
}  // namespace zenthor

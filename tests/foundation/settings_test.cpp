/*
 * Checks the settings store end to end. A table of cases writes a settings file into a temporary
 * profile and loads it. It compares the result field by field with the defaults plus the case's
 * own changes, then checks the derived worker count, launch arguments and manifest URL. Finally it
 * saves and compares the exact bytes written. The side configuration is looked up beside the
 * running executable, so cases with a launcher.json copy a separate probe program into a temporary
 * folder, run it and read what it prints. Further tests cover the pair of after-launch fields,
 * text escaping, each failing step of a save, the signing key, the list trust rules and unreadable
 * files.
 */
#include "core/foundation/settings.hpp"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <spawn.h>
#include <unistd.h>

#include <sys/wait.h>

// Passed to posix_spawn below, so the probe runs with this process's environment, including any
// variables the test profile has set.
extern char** environ;
#endif

#include "core/foundation/app_paths.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using test::read_file_text;
using test::TempDir;
using test::TempProfile;
using test::write_file;

// The effective URL expected when neither the settings nor a launcher.json give one; it is also
// the default of SettingsCase::effective_url.
constexpr const char* kLoopbackUrl = "http://127.0.0.1:28980/manifest.json";

// Every key with its default, in the order on disk.
const std::string kDefaultBytes = R"({
  "game_dir": null,
  "manifest_url": "",
  "server_override": null,
  "workers": 6,
  "extra_launch_args": [],
  "runner": null,
  "player_name": "",
  "extra_args_text": "",
  "close_after_launch": false,
  "after_launch": "hide",
  "backup_dir": "",
  "include_extra_maps": false
})";

// Every key away from its default; saving it again must give the same bytes.
const std::string kAllSetBytes = R"({
  "game_dir": "/games/Call of Duty 4",
  "manifest_url": "https://files.example.net/zenthor/manifest.json",
  "server_override": "203.0.113.7:28960",
  "workers": 20,
  "extra_launch_args": [
    "+set",
    "com_hunkmegs 512"
  ],
  "runner": "wine",
  "player_name": "Ghost",
  "extra_args_text": "+set r_fullscreen 0",
  "close_after_launch": true,
  "after_launch": "close",
  "backup_dir": "/backups/cod4",
  "include_extra_maps": true
})";

// Runs the side-config probe from `folder` (where a launcher.json may lie) and returns what it
// printed: the effective URL for a settings URL of `settings_url`.
#ifdef _WIN32
std::string effective_url_from(const fs::path& folder, const std::string& settings_url) {
  // The probe reads launcher.json from its own folder, so it is copied next to the file under
  // test; overwrite_existing lets a second call into the same folder succeed.
  const fs::path probe = folder / "launcher-probe.exe";
  fs::copy_file(ZENTHOR_SIDE_CONFIG_PROBE, probe, fs::copy_options::overwrite_existing);
  // The test folders and arguments hold no spaces or quotes: the shell takes them as they are.
  const std::string command = probe.string() + " " + settings_url;
  // Binary mode keeps the printed bytes unchanged, so they can be compared exactly with the
  // expected text.
  std::FILE* out = ::_popen(command.c_str(), "rb");
  // These markers can never equal an expected URL or key, so a failure to start shows up as a
  // readable mismatch in the assertion.
  if (out == nullptr) return "<spawn failed>";
  std::string printed;
  char buffer[512];
  // Reads until fread returns 0, which covers output longer than one buffer.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
    printed.append(buffer, n);
  ::_pclose(out);
  return printed;
}
#else
std::string effective_url_from(const fs::path& folder, const std::string& settings_url) {
  const fs::path probe = folder / "launcher-probe";
  fs::copy_file(ZENTHOR_SIDE_CONFIG_PROBE, probe, fs::copy_options::overwrite_existing);
  // out[0] is the read end kept here, and out[1] is the write end handed to the child as its
  // standard output.
  int out[2];
  if (::pipe(out) != 0) return "<pipe failed>";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Makes the probe's stdout the pipe; closing the read end in the child (next action) keeps the
  // child from holding its own pipe open.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // argv needs mutable char pointers, so the path and URL are copied into strings whose data() can
  // be passed.
  std::string path = probe.string();
  std::string url = settings_url;
  char* argv[] = {path.data(), url.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn (not posix_spawnp) runs the exact copied path with no PATH search.
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The parent closed its write end just above, so read returns 0 once the probe exits; had it
  // stayed open here, the loop would block forever.
  std::string printed;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, n);
  ::close(out[0]);
  // Checked only after the pipe is drained and closed, so both descriptors are released on every
  // path; if the spawn failed, read saw end of file at once.
  if (spawned != 0) return "<spawn failed>";
  int status = 0;
  ::waitpid(pid, &status, 0);
  return printed;
}
#endif

// One table row. Every field has a default, so a row states only what differs from a default load
// with no launcher.json.
struct SettingsCase {
  const char* name;
  // nullopt means no settings file is written, so load sees none at all.
  std::optional<std::string> file = {};          // settings.json; nothing: no file
  // Applied to a default-constructed Settings to build the expected value; when empty, the
  // defaults themselves are expected.
  std::function<void(Settings&)> expected = {};  // applied to the defaults; empty: defaults
  // 6 matches the default workers value, which is used unchanged.
  std::size_t effective_workers = 6;
  std::vector<std::string> launch_args = {};
  // When nullopt, the test expects the expected value's own to_json() instead of fixed bytes.
  std::optional<std::string> saved = {};          // exact bytes of the next save, when fixed
  // When set, the URL is checked through the spawned probe, because the side configuration is only
  // read beside the executable.
  std::optional<std::string> launcher_json = {};  // beside the executable
  std::string effective_url = kLoopbackUrl;
};

// Lets the test framework print a failing case by its name alone; the std::function member has no
// printable form.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// What a file that fails to load as a whole must give: the defaults, no field kept, and the
// whole default file at the next save.
SettingsCase rejected(const char* name, std::string file) {
  // Leaves expected empty, so a rejected file must load as pure defaults and save as the complete
  // default file, whatever valid fields it held.
  return {.name = name, .file = std::move(file), .saved = kDefaultBytes};
}

const SettingsCase kCases[] = {
    {.name = "no_file_gives_defaults_and_saves_all_twelve_keys", .saved = kDefaultBytes},
    {.name = "every_key_set_saves_back_byte_for_byte",
     .file = kAllSetBytes,
     .expected =
         [](Settings& s) {
           s.game_dir = "/games/Call of Duty 4";
           s.manifest_url = "https://files.example.net/zenthor/manifest.json";
           s.server_override = "203.0.113.7:28960";
           // Kept as written; the case's effective_workers of 16 shows that the value used is
           // capped while the stored one is not.
           s.workers = 20;
           s.extra_launch_args = {"+set", "com_hunkmegs 512"};
           s.runner = "wine";
           s.player_name = "Ghost";
           s.extra_args_text = "+set r_fullscreen 0";
           s.close_after_launch = true;
           // Set together with close_after_launch, matching the pair in kAllSetBytes, so the save
           // gives those bytes back unchanged.
           s.after_launch = AfterLaunch::Close;
           s.backup_dir = "/backups/cod4";
           s.include_extra_maps = true;
         },
     .effective_workers = 16,
     .launch_args = {"+name", "Ghost", "+set", "com_hunkmegs 512", "+set", "r_fullscreen", "0"},
     .saved = kAllSetBytes,
     .effective_url = "https://files.example.net/zenthor/manifest.json"},
    {.name = "workers_20_kept_but_16_used",
     .file = R"({"workers": 20})",
     .expected = [](Settings& s) { s.workers = 20; },
     .effective_workers = 16},
    {.name = "workers_0_kept_but_1_used",
     .file = R"({"workers": 0})",
     .expected = [](Settings& s) { s.workers = 0; },
     .effective_workers = 1},
    {.name = "workers_16_used_as_is",
     .file = R"({"workers": 16})",
     .expected = [](Settings& s) { s.workers = 16; },
     .effective_workers = 16},
    {.name = "missing_keys_take_defaults_and_white_space_around_the_object_is_allowed",
     .file = "\n\t {\"player_name\": \"Ghost\"}\r\n ",
     .expected = [](Settings& s) { s.player_name = "Ghost"; },
     .launch_args = {"+name", "Ghost"}},
    {.name = "old_file_with_close_flag_migrates_to_close",
     .file = R"({"game_dir": "/games/cod4", "close_after_launch": true})",
     .expected =
         [](Settings& s) {
           s.game_dir = "/games/cod4";
           s.close_after_launch = true;
           // The file has no after_launch key, so a true close flag is migrated to Close.
           s.after_launch = AfterLaunch::Close;
         }},
    {.name = "newer_after_launch_wins_over_the_close_flag",
     .file = R"({"close_after_launch": true, "after_launch": "stay"})",
     .expected =
         [](Settings& s) {
           s.close_after_launch = true;
           // Both keys are present: the newer after_launch decides, even though the older flag
           // says close.
           s.after_launch = AfterLaunch::Stay;
         }},
    {.name = "close_flag_false_keeps_hide", .file = R"({"close_after_launch": false})"},
    {.name = "quoted_after_launch_anywhere_in_the_text_stops_the_migration",
     .file = R"({"close_after_launch": true, "runner": "after_launch"})",
     .expected =
         [](Settings& s) {
           s.close_after_launch = true;
           // after_launch stays Hide: the quoted word appears in the text (here as a value), which
           // is enough to skip the migration from the close flag.
           s.runner = "after_launch";
         }},
    {.name = "unknown_keys_load_and_vanish_at_the_next_save",
     .file = R"({"theme": {"accent": [1, 2]}, "backup_dir": "/b", "legacy": null})",
     .expected = [](Settings& s) { s.backup_dir = "/b"; }},
    {.name = "repeated_key_inside_an_unknown_value_is_not_looked_at",
     .file = R"({"theme": {"accent": 1, "accent": 2}, "backup_dir": "/b"})",
     .expected = [](Settings& s) { s.backup_dir = "/b"; }},
    {.name = "optional_texts_accept_null",
     .file = R"({"game_dir": null, "server_override": null, "runner": null})"},
    {.name = "player_name_of_spaces_gives_no_name_and_words_split_at_runs_of_white_space",
     .file = R"({"player_name": "   ", "extra_launch_args": ["-a", "b c"],
                 "extra_args_text": "  +set   r_fullscreen\t 0  "})",
     .expected =
         [](Settings& s) {
           // Stored as written; trimmed, it is empty, so the case's launch_args hold no "+name"
           // pair.
           s.player_name = "   ";
           // List entries pass through whole ("b c" stays one argument); only extra_args_text is
           // split at white space.
           s.extra_launch_args = {"-a", "b c"};
           s.extra_args_text = "  +set   r_fullscreen\t 0  ";
         },
     .launch_args = {"-a", "b c", "+set", "r_fullscreen", "0"}},
    {.name = "player_name_trimmed_of_unicode_white_space_and_quotes_not_honoured",
     .file = "{\"player_name\": \"\\u00a0 Big Boss\\u3000\", "
             "\"extra_args_text\": \"+say \\\"hello there\\\"\\u2003x\"}",
     .expected =
         [](Settings& s) {
           // Stored untrimmed; only the launch arguments use the trimmed "Big Boss".
           s.player_name = "\u00a0 Big Boss\u3000";
           // Splitting ignores quotes, so the phrase becomes two words, each keeping its quote
           // mark.
           s.extra_args_text = "+say \"hello there\"\u2003x";
         },
     .launch_args = {"+name", "Big Boss", "+say", "\"hello", "there\"", "x"}},
    {.name = "own_url_is_trimmed",
     .file = "{\"manifest_url\": \" \\thttps://files.example.net/m.json\\u00a0\"}",
     .expected = [](Settings& s) { s.manifest_url = " \thttps://files.example.net/m.json\u00a0"; },
     .effective_url = "https://files.example.net/m.json"},
    {.name = "blank_own_url_falls_back_to_launcher_json_trimmed",
     .file = R"({"manifest_url": "   "})",
     .expected = [](Settings& s) { s.manifest_url = "   "; },
     .launcher_json = R"({"manifest_url": " https://dist.example.org/zenthor/manifest.json ",
                          "note": 1})",
     .effective_url = "https://dist.example.org/zenthor/manifest.json"},
    {.name = "own_url_beats_launcher_json",
     .file = R"({"manifest_url": "https://own.example.net/m.json"})",
     .expected = [](Settings& s) { s.manifest_url = "https://own.example.net/m.json"; },
     .launcher_json = R"({"manifest_url": "https://dist.example.org/m.json"})",
     .effective_url = "https://own.example.net/m.json"},
    {.name = "blank_launcher_json_url_gives_the_loopback_default",
     .launcher_json = "{\"manifest_url\": \"\\u2028 \"}"},
    {.name = "launcher_json_with_a_duplicate_key_counts_as_absent",
     .launcher_json = R"({"manifest_url": "https://a.example/m.json",
                          "manifest_url": "https://b.example/m.json"})"},
    {.name = "launcher_json_of_the_wrong_type_counts_as_absent",
     .launcher_json = R"({"manifest_url": ["https://a.example/m.json"]})"},
    {.name = "launcher_json_not_json_counts_as_absent", .launcher_json = "manifest_url=x"},

    rejected("empty_file", ""),
    rejected("only_white_space", " \n"),
    rejected("truncated", R"({"game_dir": "/games/cod4", "workers": 4)"),
    rejected("json_null", "null"),
    rejected("array_instead_of_object", R"([{"workers": 4}])"),
    rejected("text_after_the_object", R"({"game_dir": "/games/cod4"} {})"),
    rejected("unknown_after_launch_drops_every_field",
             R"({"game_dir": "/games/cod4", "player_name": "Ghost", "after_launch": "minimize"})"),
    rejected("after_launch_in_capitals", R"({"after_launch": "Hide"})"),
    rejected("negative_workers", R"({"game_dir": "/games/cod4", "workers": -1})"),
    rejected("fractional_workers", R"({"game_dir": "/games/cod4", "workers": 6.5})"),
    rejected("workers_written_as_float", R"({"workers": 6.0})"),
    rejected("workers_with_exponent", R"({"workers": 1e1})"),
    rejected("workers_minus_zero", R"({"workers": -0})"),
    rejected("workers_past_64_bits", R"({"workers": 18446744073709551616})"),
    rejected("workers_as_text", R"({"workers": "6"})"),
    rejected("player_name_null", R"({"game_dir": "/games/cod4", "player_name": null})"),
    rejected("manifest_url_null", R"({"manifest_url": null})"),
    rejected("game_dir_number", R"({"game_dir": 5})"),
    rejected("flag_as_number", R"({"include_extra_maps": 1})"),
    rejected("list_with_a_number", R"({"extra_launch_args": ["+set", 1]})"),
    rejected("list_as_text", R"({"extra_launch_args": "+set"})"),
    rejected("duplicate_key", R"({"game_dir": "/games/cod4", "workers": 4, "workers": 4})"),
    rejected("duplicate_unknown_key", R"({"game_dir": "/games/cod4", "x": 1, "x": 1})"),
    rejected("not_utf8_inside_a_text",
             "{\"game_dir\": \"/games/cod4\", \"player_name\": \"\xff\"}"),
    rejected("not_utf8_outside_a_text", "{\"game_dir\": \"/games/cod4\"}\xc3"),
    rejected("byte_order_mark", "\xEF\xBB\xBF{\"game_dir\": \"/games/cod4\"}"),
    rejected("lone_surrogate_escape", R"({"player_name": "\ud800"})"),
    rejected("trailing_comma", R"({"game_dir": "/games/cod4",})"),
    rejected("comment", "{\"game_dir\": \"/games/cod4\" // here\n}"),
};

class SettingsCaseTest : public testing::TestWithParam<SettingsCase> {
 protected:
  // Gives every case its own profile folders, into which AppPaths::settings_file() resolves.
  TempProfile profile_;
};

TEST_P(SettingsCaseTest, LoadsDerivesAndSaves) {
  const SettingsCase& c = GetParam();
  const fs::path file = AppPaths::settings_file();
  // A row without a file leaves the path absent.
  if (c.file) write_file(file, *c.file);

  Settings expected;
  if (c.expected) c.expected(expected);
  const Settings loaded = Settings::load();
  // Compares every field at once, so a rejected file that kept even one field fails here.
  EXPECT_EQ(loaded, expected);

  EXPECT_EQ(effective_workers(loaded), c.effective_workers);
  EXPECT_EQ(launch_args(loaded), c.launch_args);
  // With a launcher.json, the URL comes from the probe run beside that file, using the loaded URL
  // as its argument.
  if (c.launcher_json) {
    TempDir beside;
    write_file(beside.path() / "launcher.json", *c.launcher_json);
    EXPECT_EQ(effective_url_from(beside.path(), loaded.manifest_url), c.effective_url);
  } else {
    // Without one, an empty SideConfig stands for "no launcher.json", checked in this process.
    EXPECT_EQ(effective_manifest_url(loaded, SideConfig{}), c.effective_url);
  }

  // ASSERT, because the byte checks below make no sense if nothing was written.
  ASSERT_TRUE(loaded.save().has_value());
  const std::string saved = read_file_text(file);
  // For rejected and unknown-key cases this is the full default or known-key file, so unknown keys
  // vanish and all twelve keys appear.
  EXPECT_EQ(saved, c.saved.value_or(expected.to_json()));
  // Round trip: the written text must parse back to the same value.
  EXPECT_EQ(Settings::from_json(saved), expected) << "what is saved must load back the same";
  // Both temporary names are checked, so a successful save leaves neither behind.
  EXPECT_FALSE(fs::exists(file.parent_path() / "settings.tmp"));
  EXPECT_FALSE(fs::exists(file.parent_path() / "settings.json.tmp"));
}

// The row's name becomes the test name, which is why every name uses only letters and underscores.
INSTANTIATE_TEST_SUITE_P(Settings, SettingsCaseTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsAfterLaunch, ChoiceKeepsTheOlderFlagInStep) {
  Settings settings;
  // Each choice keeps the older flag in step: Close sets it to true, and Stay (below) sets it back
  // to false.
  settings.set_after_launch(AfterLaunch::Close);
  EXPECT_EQ(settings.after_launch, AfterLaunch::Close);
  EXPECT_TRUE(settings.close_after_launch);
  settings.set_after_launch(AfterLaunch::Stay);
  EXPECT_EQ(settings.after_launch, AfterLaunch::Stay);
  EXPECT_FALSE(settings.close_after_launch);

  // Saved with both keys, the choice survives a reload (no migration back to close).
  settings.set_after_launch(AfterLaunch::Close);
  settings.set_after_launch(AfterLaunch::Hide);
  EXPECT_EQ(Settings::from_json(settings.to_json())->after_launch, AfterLaunch::Hide);
}

TEST(SettingsText, ControlCharactersAndNonAsciiTextRoundTrip) {
  Settings settings;
  // Mixes non-ASCII letters, a quote, a backslash, a tab, a 0x01 control byte and a symbol, so one
  // save exercises every escaping rule.
  settings.player_name = "Żółw \"quoted\" back\\slash\ttab\x01 / ☃";
  settings.extra_launch_args = {"line\nbreak"};
  const std::string text = settings.to_json();
  EXPECT_THAT(text,
              testing::HasSubstr(R"("player_name": "Żółw \"quoted\" back\\slash\ttab\u0001 / ☃")"));
  // Whatever the escaping, loading gives back the identical value.
  EXPECT_EQ(Settings::from_json(text), settings);
}

// Save failures return their chain and never leave a torn settings.json.
class SettingsSaveFailure : public testing::Test {
 protected:
  TempProfile profile_;
  // Declared after profile_, and members initialise in declaration order, so the path already
  // resolves inside the temporary profile.
  const fs::path file_ = AppPaths::settings_file();
  const fs::path folder_ = file_.parent_path();
};

TEST_F(SettingsSaveFailure, FolderThatCannotBeCreated) {
  // A plain file in place of the local app data folder makes creating the settings folder beneath
  // it fail.
  const fs::path blocker = profile_.root() / "not-a-folder";
  write_file(blocker, "plain file");
  profile_.set_local_app_data(blocker);

  auto saved = Settings().save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().to_string(),
              testing::StartsWith("create " + (blocker / "ZenthorLauncher").string() + ": "));
  // The failed save must not touch the obstacle.
  EXPECT_EQ(read_file_text(blocker), "plain file");
}

TEST_F(SettingsSaveFailure, TemporaryFileThatCannotBeWritten) {
  write_file(file_, kAllSetBytes);
  // A folder at the temporary file's name makes writing the temporary file fail before any rename.
  fs::create_directories(folder_ / "settings.tmp");

  auto saved = Settings().save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().to_string(),
              testing::StartsWith("write " + (folder_ / "settings.tmp").string() + ": "));
  // The existing file keeps its old bytes: nothing is written over it directly.
  EXPECT_EQ(read_file_text(file_), kAllSetBytes);
}

TEST_F(SettingsSaveFailure, RenameThatFailsLeavesTheOldContentAndTheTemporaryFile) {
  // A non-empty folder where settings.json should be: the rename onto it fails.
  write_file(file_ / "keep.txt", "old");

  Settings settings;
  settings.player_name = "Ghost";
  auto saved = settings.save();
  ASSERT_FALSE(saved.has_value());
  // The temporary file was written, but renaming it over a non-empty folder fails.
  EXPECT_THAT(saved.error().to_string(), testing::StartsWith("rename to " + file_.string() + ": "));
  EXPECT_EQ(read_file_text(file_ / "keep.txt"), "old");
  // The new content stays in the temporary file, and the old settings are untouched.
  EXPECT_EQ(read_file_text(folder_ / "settings.tmp"), settings.to_json());

  // Once the obstacle is gone the next save replaces the leftover.
  fs::remove_all(file_);
  // The leftover temporary file does not block the next save; it is overwritten and renamed.
  ASSERT_TRUE(settings.save().has_value());
  EXPECT_EQ(read_file_text(file_), settings.to_json());
  EXPECT_FALSE(fs::exists(folder_ / "settings.tmp"));
}

TEST_F(SettingsSaveFailure, GameFolderThatIsNotUtf8) {
  ZENTHOR_LINUX_ONLY("a Windows path is UTF-16, never bytes that are not UTF-8");
  write_file(file_, kAllSetBytes);
  Settings settings;
  // These bytes are not valid UTF-8, so the path cannot be written as JSON text.
  settings.game_dir = fs::path("/games/\xff\xfe");

  auto saved = settings.save();
  ASSERT_FALSE(saved.has_value());
  // The save stops with this exact message before any file step, so the old file is unchanged.
  EXPECT_EQ(saved.error().to_string(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(read_file_text(file_), kAllSetBytes);
}

// The signing key comes from launcher.json only (the build's is empty here); its text is kept as
// written, so that a broken key reaches the check and refuses lists instead of vanishing.
TEST(SideConfigKey, IsLauncherJsonsManifestPublicKeyTrimmed) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "<none>"},
      {R"({"manifest_url": "https://h.example/m.json"})", "<none>"},
      {R"({"manifest_public_key": "  "})", "<none>"},
      {R"({"manifest_public_key": " BAAA= "})", "BAAA="},
      {R"({"manifest_public_key": "not a key"})", "not a key"},
      // A file that names the key but does not load still configures one, which is empty and
      // refuses every list; a broken file without the key leaves lists unchecked as before.
      {R"({"manifest_public_key": "BAAA=",})", ""},
      {R"({"manifest_public_key": "BAAA=", "manifest_public_key": "BAAA="})", ""},
      {R"({"manifest_url": "https://h.example/m.json",})", "<none>"},
  };
  for (const auto& [launcher_json, printed] : cases) {
    TempDir beside;
    if (launcher_json) write_file(beside.path() / "launcher.json", *launcher_json);
    // "--public-key" is the probe's argument for printing the configured key instead of a URL.
    EXPECT_EQ(effective_url_from(beside.path(), "--public-key"), printed)
        << launcher_json.value_or("(no launcher.json)");
  }
}

// A key built into the launcher holds whatever launcher.json says; without one, launcher.json's
// key is the key.
TEST(ListTrustTest, ABuiltInKeyCannotBeReplacedOrRemovedFromBesideTheProgram) {
  // The refusal expected when launcher.json names a key other than the built-in one.
  const std::string other_key =
      "launcher.json names a file list key other than the one built into this launcher";
  // Builds a side configuration from the key text, the flag for a broken file that named a key,
  // and a read failure message.
  const auto side = [](std::string key, bool unreadable_key = false, std::string failure = "") {
    SideConfig config;
    config.manifest_public_key = std::move(key);
    config.unreadable_key = unreadable_key;
    config.read_failure = std::move(failure);
    return config;
  };
  const std::string failure = "could not read /opt/z/launcher.json: Permission denied";
  struct Case {
    const char* what;
    SideConfig side;
    const char* built_in;
    ListTrust trust;
  };
  // Each row gives built_in and the expected key and refusal. For example, a built-in "BUILT" with
  // launcher.json "OTHER" keeps BUILT and refuses with other_key. An unreadable file gives an
  // empty key plus the read failure, whether or not a key is built in. The first row passes "
  // BUILT " to show the built-in key is trimmed too.
  const Case cases[] = {
      {"built in, no launcher.json key", side(""), " BUILT ", {"BUILT", std::nullopt}},
      {"built in, the same key", side(" BUILT"), "BUILT", {"BUILT", std::nullopt}},
      {"built in, another key", side("OTHER"), "BUILT", {"BUILT", other_key}},
      {"built in, unreadable file", side("", false, failure), "BUILT", {"", failure}},
      {"built in, broken file naming a key", side("", true), "BUILT", {"", std::nullopt}},
      {"none built in, no key", side(""), "", {std::nullopt, std::nullopt}},
      {"none built in, launcher.json's key", side(" OTHER "), "", {"OTHER", std::nullopt}},
      {"none built in, unreadable file", side("", false, failure), "", {"", failure}},
      {"none built in, broken file naming a key", side("", true), "", {"", std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(list_trust(c.side, c.built_in), c.trust) << c.what;
}

// A launcher.json that is there but cannot be read is not taken for an absent one.
TEST(SideConfigLoad, AFileThatCannotBeReadIsNamedWithItsCause) {
  TempDir beside;
  // A folder named launcher.json exists but cannot be read as a file.
  fs::create_directory(beside.path() / "launcher.json");
  const std::string printed = effective_url_from(beside.path(), "--refusal");
  const std::string expected =
      "could not read " + (beside.path() / "launcher.json").string() + ": ";
  // The message names the path, and the check below requires a cause after it.
  EXPECT_EQ(printed.substr(0, expected.size()), expected) << printed;
  EXPECT_GT(printed.size(), expected.size()) << "the cause follows";

  TempDir empty;
  // With no launcher.json at all, there is no refusal.
  EXPECT_EQ(effective_url_from(empty.path(), "--refusal"), "<none>");
}

TEST(SettingsLoad, UnreadableFileGivesDefaults) {
  TempProfile profile;
  // A folder in place of the file cannot be read as text.
  fs::create_directories(AppPaths::settings_file());
  EXPECT_EQ(Settings::load(), Settings::defaults());
}

}  // namespace
}  // namespace zenthor

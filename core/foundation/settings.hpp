#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/error.hpp"

namespace zenthor {

// What the launcher does once the game has started.
enum class AfterLaunch { Hide, Stay, Close };

// The user's saved choices: settings.json in the data folder, written back whole after every
// change. A file that cannot be read or has any bad value loads as the defaults.
struct Settings {
  std::optional<std::filesystem::path> game_dir;
  std::string manifest_url;
  std::optional<std::string> server_override;
  std::size_t workers = 6;
  std::vector<std::string> extra_launch_args;
  std::optional<std::string> runner;  // kept and written back unchanged
  std::string player_name;
  std::string extra_args_text;
  bool close_after_launch = false;  // older form of after_launch, kept in step with it
  AfterLaunch after_launch = AfterLaunch::Hide;
  std::string backup_dir;
  bool include_extra_maps = false;

  static Settings defaults() { return {}; }
  // From settings.json; never fails.
  static Settings load();
  // Parses a settings.json text; nothing when any value is bad.
  static std::optional<Settings> from_json(std::string_view text);
  // The exact bytes written to settings.json.
  std::string to_json() const;
  // Errors: "create {folder}", "write {path}", "rename to {path}",
  // "path contains invalid UTF-8 characters".
  Status save() const;

  // Takes an after-launch choice, keeping close_after_launch in step.
  void set_after_launch(AfterLaunch choice);

  friend bool operator==(const Settings&, const Settings&) = default;
};

// launcher.json beside the executable: a distributor's file list URL and the public key its
// lists are signed with. Read-only; read once for each check (through load()), never cached.
struct SideConfig {
  std::string manifest_url;
  std::string manifest_public_key;
  // The file is there but does not load, and its text names manifest_public_key: a key was meant
  // to be configured, so lists are refused rather than read unchecked.
  bool unreadable_key = false;
  // The file is there but could not be read at all (a folder of that name, no permission):
  // "could not read {path}: {cause}". Whatever it names is unknown, so every list is refused.
  std::string read_failure;

  // The one place launcher.json is read; a missing or broken file gives the defaults.
  static SideConfig load();
  // From the text of a launcher.json.
  static SideConfig from_json(std::string_view text);

  friend bool operator==(const SideConfig&, const SideConfig&) = default;
};

// The settings' URL, else launcher.json's, else the built-in one (the build's
// ZENTHOR_DEFAULT_MANIFEST_URL, http://127.0.0.1:28980/manifest.json unless a packager set it).
std::string effective_manifest_url(const Settings& settings, const SideConfig& side_config);
// How the file lists are trusted: the key each must be signed with, and whether every list is
// refused whatever it holds.
struct ListTrust {
  // Nothing when no key is configured (lists are not checked). The text is handed on as it is
  // (white space at both ends removed): whether it is a usable key is the check's question, so
  // that a broken key refuses lists instead of switching checks off.
  std::optional<std::string> public_key = std::nullopt;
  // Why every list is refused, when it is.
  std::optional<std::string> refusal = std::nullopt;

  friend bool operator==(const ListTrust&, const ListTrust&) = default;
};

// The build's ZENTHOR_MANIFEST_PUBLIC_KEY, empty when the launcher was built without a key.
std::string_view built_in_manifest_public_key();

// The trust given launcher.json as read and the key built into this launcher. A built-in key
// guards every player of this build: a file put beside the program can neither replace it (a
// launcher.json naming another key refuses every list) nor remove it (one that cannot be read
// refuses every list). Without a built-in key, launcher.json's manifest_public_key is the key; a
// launcher.json that names the key but does not load gives an empty key, which no check accepts.
ListTrust list_trust(const SideConfig& side_config,
                     std::string_view built_in_key = built_in_manifest_public_key());
// list_trust's key.
std::optional<std::string> configured_manifest_public_key(const SideConfig& side_config);
// `workers` clamped to 1..16.
std::size_t effective_workers(const Settings& settings);
// "+name {player}" when set, then extra_launch_args, then the words of extra_args_text.
std::vector<std::string> launch_args(const Settings& settings);

}  // namespace zenthor

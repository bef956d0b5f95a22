#include "core/foundation/settings.hpp"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/file_io.hpp"
#include "core/foundation/json_direct.hpp"
#include "core/foundation/json_schema.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace {

// Set by the build (ZENTHOR_DEFAULT_MANIFEST_URL): a host's packagers name their own file list
// here, since a packaged launcher has no launcher.json beside it.
constexpr const char* kDefaultManifestUrl = ZENTHOR_DEFAULT_MANIFEST_URL;
// Set by the build (ZENTHOR_MANIFEST_PUBLIC_KEY) for the same reason; empty unless a host's
// packagers sign their lists.
constexpr const char* kBuiltInManifestPublicKey = ZENTHOR_MANIFEST_PUBLIC_KEY;
constexpr std::size_t kMaxWorkers = 16;

const char* after_launch_name(AfterLaunch choice) {
  switch (choice) {
    case AfterLaunch::Hide:
      return "hide";
    case AfterLaunch::Stay:
      return "stay";
    case AfterLaunch::Close:
      return "close";
  }
  return "hide";
}

}  // namespace

// Written as its lower-case name; any other text is refused.
template <>
struct json::Value<AfterLaunch> {
  static std::string expected() { return "one of `hide`, `stay`, `close`"; }
  static Status read_string(AfterLaunch& out, std::string_view name) {
    for (AfterLaunch choice : {AfterLaunch::Hide, AfterLaunch::Stay, AfterLaunch::Close}) {
      if (name == after_launch_name(choice)) {
        out = choice;
        return {};
      }
    }
    return fail("invalid value: string `" + std::string(name) + "`, expected " + expected());
  }
  static void write(json::Writer& w, AfterLaunch choice) { w.string(after_launch_name(choice)); }
};

// Every key may be absent and then keeps its default; rows in the order on disk.
template <>
struct json::Record<Settings> {
  static constexpr std::string_view name = "Settings";
  static constexpr std::tuple fields{
      json::optional_field("game_dir", &Settings::game_dir),
      json::optional_field("manifest_url", &Settings::manifest_url),
      json::optional_field("server_override", &Settings::server_override),
      json::optional_field("workers", &Settings::workers),
      json::optional_field("extra_launch_args", &Settings::extra_launch_args),
      json::optional_field("runner", &Settings::runner),
      json::optional_field("player_name", &Settings::player_name),
      json::optional_field("extra_args_text", &Settings::extra_args_text),
      json::optional_field("close_after_launch", &Settings::close_after_launch),
      json::optional_field("after_launch", &Settings::after_launch),
      json::optional_field("backup_dir", &Settings::backup_dir),
      json::optional_field("include_extra_maps", &Settings::include_extra_maps),
  };
};

template <>
struct json::Record<SideConfig> {
  static constexpr std::string_view name = "SideConfig";
  static constexpr std::tuple fields{
      json::optional_field("manifest_url", &SideConfig::manifest_url),
      json::optional_field("manifest_public_key", &SideConfig::manifest_public_key)};
};

std::optional<Settings> Settings::from_json(std::string_view text) {
  Settings settings;
  if (!json::read_into(text, settings)) return std::nullopt;

  // Files from before `after_launch` existed only had the flag; the key name in quotes
  // anywhere in the text means the newer form is present and wins.
  if (settings.close_after_launch && text.find("\"after_launch\"") == std::string_view::npos) {
    settings.after_launch = AfterLaunch::Close;
  }
  return settings;
}

Settings Settings::load() {
  auto text = read_file(AppPaths::settings_file());
  if (!text) return defaults();
  return from_json(*text).value_or(defaults());
}

std::string Settings::to_json() const {
  // Text that is not UTF-8 (never produced by loading) is written with U+FFFD in its place
  // rather than failing; save() refuses a game folder that is not UTF-8 before getting here.
  return json::write(*this, json::Layout::Indented);
}

Status Settings::save() const {
  const auto path = AppPaths::settings_file();
  if (auto created = create_folders(path.parent_path()); !created) return created;
  if (game_dir && !is_valid_utf8(platform::path_to_utf8(*game_dir))) {
    return fail("path contains invalid UTF-8 characters");
  }
  try {
    return write_atomic(path, to_json());
  } catch (const std::exception& e) {
    return fail(Error(e.what()).context("write " + platform::path_to_utf8(path)));
  }
}

void Settings::set_after_launch(AfterLaunch choice) {
  after_launch = choice;
  close_after_launch = choice == AfterLaunch::Close;
}

SideConfig SideConfig::load() {
  auto path = AppPaths::side_config_file();
  if (!path) return {};
  auto text = read_file(*path);
  if (!text) {
    SideConfig unreadable;
    const auto& code = text.error().code();
    // Absent is the usual case; anything else may hide a key the distributor meant to set.
    if (!code || *code != std::errc::no_such_file_or_directory) {
      unreadable.read_failure =
          "could not read " + platform::path_to_utf8(*path) + ": " + text.error().cause();
    }
    return unreadable;
  }
  return from_json(*text);
}

SideConfig SideConfig::from_json(std::string_view text) {
  SideConfig config;
  if (!json::read_into(text, config)) {
    SideConfig broken;
    broken.unreadable_key = text.find("manifest_public_key") != std::string_view::npos;
    return broken;
  }
  return config;
}

std::string effective_manifest_url(const Settings& settings, const SideConfig& side_config) {
  if (auto own = trim_white_space(settings.manifest_url); !own.empty()) return std::string(own);
  if (auto distributed = trim_white_space(side_config.manifest_url); !distributed.empty()) {
    return std::string(distributed);
  }
  return kDefaultManifestUrl;
}

std::string_view built_in_manifest_public_key() { return kBuiltInManifestPublicKey; }

ListTrust list_trust(const SideConfig& side_config, std::string_view built_in_key) {
  if (!side_config.read_failure.empty()) {
    return {.public_key = std::string(), .refusal = side_config.read_failure};
  }
  const std::string_view distributed = trim_white_space(side_config.manifest_public_key);
  const std::string_view built_in = trim_white_space(built_in_key);
  if (side_config.unreadable_key) return {.public_key = std::string()};
  if (built_in.empty()) {
    if (distributed.empty()) return {};
    return {.public_key = std::string(distributed)};
  }
  if (!distributed.empty() && distributed != built_in) {
    return {.public_key = std::string(built_in),
            .refusal =
                "launcher.json names a file list key other than the one built into this "
                "launcher"};
  }
  return {.public_key = std::string(built_in)};
}

std::optional<std::string> configured_manifest_public_key(const SideConfig& side_config) {
  return list_trust(side_config).public_key;
}

std::size_t effective_workers(const Settings& settings) {
  return std::clamp<std::size_t>(settings.workers, 1, kMaxWorkers);
}

std::vector<std::string> launch_args(const Settings& settings) {
  std::vector<std::string> args;
  if (auto name = trim_white_space(settings.player_name); !name.empty()) {
    args.emplace_back("+name");
    args.emplace_back(name);
  }
  args.insert(args.end(), settings.extra_launch_args.begin(), settings.extra_launch_args.end());
  for (auto& word : split_white_space(settings.extra_args_text)) args.push_back(std::move(word));
  return args;
}

}  // namespace zenthor

#include "core/foundation/settings.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/file_io.hpp"
#include "core/foundation/strict_json.hpp"
#include "core/foundation/unicode_text.hpp"

namespace zenthor {

namespace {

using nlohmann::json;

constexpr const char* kDefaultManifestUrl = "http://127.0.0.1:28980/manifest.json";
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

// Readers for one key each: true when the key is absent (the default stays) or holds a value
// of the right type; false fails the whole file.
bool read_text(const json& object, const char* key, std::string& out) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool read_optional_text(const json& object, const char* key, std::optional<std::string>& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool read_flag(const json& object, const char* key, bool& out) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

// A whole number 0 or more. The library stores only non-negative integer text as unsigned;
// fractions, exponents, "-0" and values past 64 bits come out as other kinds and fail.
bool read_count(const json& object, const char* key, std::size_t& out) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_number_unsigned()) return false;
  out = it->get<std::size_t>();
  return true;
}

bool read_text_list(const json& object, const char* key, std::vector<std::string>& out) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_array()) return false;
  std::vector<std::string> items;
  for (const json& item : *it) {
    if (!item.is_string()) return false;
    items.push_back(item.get<std::string>());
  }
  out = std::move(items);
  return true;
}

bool read_after_launch(const json& object, const char* key, AfterLaunch& out) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_string()) return false;
  const auto& name = it->get_ref<const std::string&>();
  for (AfterLaunch choice : {AfterLaunch::Hide, AfterLaunch::Stay, AfterLaunch::Close}) {
    if (name == after_launch_name(choice)) {
      out = choice;
      return true;
    }
  }
  return false;
}

bool read_path(const json& object, const char* key, std::optional<std::filesystem::path>& out) {
  std::optional<std::string> text;
  if (!read_optional_text(object, key, text)) return false;
  if (text) out = std::filesystem::path(*text);
  return true;
}

}  // namespace

std::optional<Settings> Settings::from_json(std::string_view text) {
  auto parsed = parse_strict_json(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json& object = *parsed;

  Settings settings;
  const bool ok = read_path(object, "game_dir", settings.game_dir) &&
                  read_text(object, "manifest_url", settings.manifest_url) &&
                  read_optional_text(object, "server_override", settings.server_override) &&
                  read_count(object, "workers", settings.workers) &&
                  read_text_list(object, "extra_launch_args", settings.extra_launch_args) &&
                  read_optional_text(object, "runner", settings.runner) &&
                  read_text(object, "player_name", settings.player_name) &&
                  read_text(object, "extra_args_text", settings.extra_args_text) &&
                  read_flag(object, "close_after_launch", settings.close_after_launch) &&
                  read_after_launch(object, "after_launch", settings.after_launch) &&
                  read_text(object, "backup_dir", settings.backup_dir) &&
                  read_flag(object, "include_extra_maps", settings.include_extra_maps);
  if (!ok) return std::nullopt;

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
  // Insertion order is the order on disk.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["game_dir"] = game_dir ? nlohmann::ordered_json(game_dir->string()) : nullptr;
  object["manifest_url"] = manifest_url;
  object["server_override"] = server_override ? nlohmann::ordered_json(*server_override) : nullptr;
  object["workers"] = workers;
  object["extra_launch_args"] = nlohmann::ordered_json::array();
  for (const auto& arg : extra_launch_args) object["extra_launch_args"].push_back(arg);
  object["runner"] = runner ? nlohmann::ordered_json(*runner) : nullptr;
  object["player_name"] = player_name;
  object["extra_args_text"] = extra_args_text;
  object["close_after_launch"] = close_after_launch;
  object["after_launch"] = after_launch_name(after_launch);
  object["backup_dir"] = backup_dir;
  object["include_extra_maps"] = include_extra_maps;
  // Text that is not UTF-8 (never produced by loading) is written with U+FFFD in its place
  // rather than failing; save() refuses a game folder that is not UTF-8 before getting here.
  return object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Status Settings::save() const {
  const auto path = AppPaths::settings_file();
  if (auto created = create_folders(path.parent_path()); !created) return created;
  if (game_dir && !is_valid_utf8(game_dir->native())) {
    return fail("path contains invalid UTF-8 characters");
  }
  try {
    return write_atomic(path, to_json());
  } catch (const std::exception& e) {
    return fail(Error(e.what()).context("write " + path.string()));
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
  if (!text) return {};
  auto parsed = parse_strict_json(*text);
  if (!parsed || !parsed->is_object()) return {};
  SideConfig config;
  if (!read_text(*parsed, "manifest_url", config.manifest_url)) return {};
  return config;
}

std::string effective_manifest_url(const Settings& settings) {
  if (auto own = trim_white_space(settings.manifest_url); !own.empty()) return std::string(own);
  const SideConfig side = SideConfig::load();
  if (auto distributed = trim_white_space(side.manifest_url); !distributed.empty()) {
    return std::string(distributed);
  }
  return kDefaultManifestUrl;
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

// zenthor build-manifest: the host's tool that makes a complete file list from a server folder.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/file_io.hpp"
#include "core/manifest/list_signature.hpp"
#include "core/manifest/rules.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/hash_cache.hpp"
#include "core/sync/server_refresh.hpp"
#include "tools/command.hpp"
#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace fs = std::filesystem;

namespace {

struct BuildOptions {
  std::string server_folder;
  std::string name;
  std::string server;
  std::vector<std::string> mirrors;
  std::vector<std::string> maps;
  std::string motd;
  std::vector<std::string> links;
  std::string output;
  std::string sign_key;
  CLI::Option* motd_option = nullptr;
  CLI::Option* output_option = nullptr;
};

// Accepted by the parser only as LABEL=URL with a label (see add_build_manifest_command).
std::vector<Link> parse_links(const std::vector<std::string>& texts) {
  std::vector<Link> links;
  for (const std::string& text : texts) {
    const std::size_t equals = text.find('=');
    links.push_back(Link{.label = text.substr(0, equals), .url = text.substr(equals + 1)});
  }
  return links;
}

std::string check_link_text(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return "--link needs LABEL=URL";
  return {};
}

// A list is public, and held to the public rules, as soon as one mirror is a public web address.
bool has_public_mirror(const std::vector<std::string>& mirrors) {
  return std::any_of(mirrors.begin(), mirrors.end(),
                     [](const std::string& mirror) { return is_public_source(mirror); });
}

Result<Manifest> build(const BuildOptions& options, HashCache& cache) {
  const fs::path server_folder = platform::path_from_utf8(options.server_folder);
  std::error_code ec;
  if (!fs::is_directory(server_folder, ec)) {
    return fail(options.server_folder + " is not a folder");
  }

  // The rotation as given; every other map folder on the server becomes an extra map.
  std::vector<std::string> maps;
  for (const std::string& name : options.maps) {
    if (std::find(maps.begin(), maps.end(), name) == maps.end()) maps.push_back(name);
  }
  std::vector<std::string> extra_maps;
  // Links and special files are left out, as `zenthor serve` would refuse them; the host sees
  // each one.
  const SkipReport report = [](const std::string& line) { print_line(line); };
  for (const std::string& name : list_map_folders(server_folder, report)) {
    if (std::find(maps.begin(), maps.end(), name) == maps.end()) extra_maps.push_back(name);
  }

  Manifest manifest;
  manifest.format = 1;
  manifest.name = options.name;
  manifest.fs_game = kModFolder;
  manifest.server = options.server;
  manifest.mirrors = options.mirrors;
  if (options.motd_option->count() > 0) manifest.motd = options.motd;
  manifest.links = parse_links(options.links);
  manifest.maps = maps;
  manifest.extra_maps = extra_maps;

  Result<std::vector<FileEntry>> files =
      build_file_list(server_folder, manifest.fs_game, maps, extra_maps, cache, report);
  if (!files) return fail(std::move(files.error()));
  manifest.files = std::move(*files);
  manifest.built_at = built_at_now();

  if (Status rules = check_manifest(manifest); !rules) return fail(std::move(rules.error()));
  if (Status sources = check_download_sources(manifest, has_public_mirror(manifest.mirrors));
      !sources) {
    return fail(std::move(sources.error()));
  }
  return manifest;
}

// True when `output` already holds this list, differing at most in when it was built. Such a
// list is left alone: an unchanged folder gives no new list, so hosts who copy the list to
// their mirrors see nothing to copy, and its time still covers every file in it.
bool holds_same_list(const fs::path& output, const Manifest& built) {
  Result<std::string> bytes = read_file(output);
  if (!bytes) return false;
  Result<Manifest> existing = parse_manifest(*bytes);
  if (!existing) return false;
  existing->built_at = built.built_at;
  return existing->to_json_indented() == built.to_json_indented();
}

void print_summary(const Manifest& manifest) {
  if (!manifest.maps.empty()) print_line("Maps: " + join(manifest.maps, ", "));
  if (!manifest.extra_maps.empty()) print_line("Extra maps: " + join(manifest.extra_maps, ", "));
}

// The private key's text, read before anything is built so that a wrong key file changes nothing.
Result<std::string> read_sign_key(const std::string& key_file) {
  Result<std::string> pem = read_file(key_file);
  if (!pem) return fail(std::move(pem.error()));
  if (auto usable = list_public_key(*pem); !usable) {
    return fail(std::move(usable.error()).context(key_file));
  }
  return pem;
}

// Writes {output}.sig for the list's exact bytes, unless the one there already verifies (a
// signature differs on every signing; an unchanged list keeps its file).
Status write_signature(const fs::path& output, const std::string& bytes, const std::string& pem) {
  fs::path sig_path = output;
  sig_path += ".sig";
  Result<std::string> public_key = list_public_key(pem);
  if (!public_key) return fail(std::move(public_key.error()));
  if (auto existing = read_file(sig_path); existing) {
    if (auto valid = verify_list(*public_key, bytes, *existing); valid && *valid) return {};
  }
  Result<std::string> signature = sign_list(pem, bytes);
  if (!signature) return fail(std::move(signature.error()));
  return write_atomic(sig_path, *signature + "\n");
}

int run_build(const BuildOptions& options) {
  std::optional<std::string> sign_pem;
  if (!options.sign_key.empty()) {
    Result<std::string> pem = read_sign_key(options.sign_key);
    if (!pem) {
      print_error("Could not read the signing key: " + pem.error().to_string());
      return kExitFailed;
    }
    sign_pem = std::move(*pem);
  }
  const auto sign = [&](const fs::path& output, const std::string& bytes) {
    if (!sign_pem) return true;
    if (Status signed_list = write_signature(output, bytes, *sign_pem); !signed_list) {
      print_error("Could not sign the file list: " + signed_list.error().to_string());
      return false;
    }
    const std::string shown = platform::path_to_utf8(output);
    print_line("Signed " + shown + " (" + shown + ".sig)");
    return true;
  };

  const fs::path cache_file = AppPaths::hash_cache_file();
  HashCache cache = HashCache::load(cache_file);

  Result<Manifest> manifest = build(options, cache);
  // Digests taken so far are worth keeping even when the list is refused.
  if (Status saved = cache.save_if_dirty(cache_file); !saved) {
    print_error("could not save the hash cache: " + saved.error().to_string());
  }
  if (!manifest) {
    print_error("Could not build the file list: " + manifest.error().to_string());
    return kExitFailed;
  }

  const fs::path output = options.output_option->count() > 0
                              ? platform::path_from_utf8(options.output)
                              : platform::path_from_utf8(options.server_folder) / "manifest.json";
  std::uint64_t bytes = 0;
  for (const FileEntry& entry : manifest->files) bytes += entry.size;
  const std::string totals =
      fmt::format("{} files, {}", manifest->files.size(), format_size(bytes));
  if (holds_same_list(output, *manifest)) {
    print_line(fmt::format("{} is up to date ({})", platform::path_to_utf8(output), totals));
    print_summary(*manifest);
    if (sign_pem) {
      Result<std::string> kept = read_file(output);
      if (!kept) {
        print_error("Could not sign the file list: " + kept.error().to_string());
        return kExitFailed;
      }
      if (!sign(output, *kept)) return kExitFailed;
    }
    return kExitOk;
  }

  if (output.has_parent_path()) {
    if (Status created = create_folders(output.parent_path()); !created) {
      print_error("Could not write the file list: " + created.error().to_string());
      return kExitFailed;
    }
  }
  const std::string list_bytes = manifest->to_json_indented();
  if (Status written = write_atomic(output, list_bytes); !written) {
    print_error("Could not write the file list: " + written.error().to_string());
    return kExitFailed;
  }

  print_line(fmt::format("Wrote {} ({})", platform::path_to_utf8(output), totals));
  print_summary(*manifest);
  return sign(output, list_bytes) ? kExitOk : kExitFailed;
}

}  // namespace

Command add_build_manifest_command(CLI::App& app) {
  auto options = std::make_shared<BuildOptions>();
  CLI::App* command = app.add_subcommand(
      "build-manifest",
      "Build the file list of a server folder laid out like a player's game folder "
      "(mods/zenthor/ and usermaps/<map>/).");
  command->add_option("SERVER_FOLDER", options->server_folder, "The server's files")->required();
  command->add_option("--name", options->name, "Name of the file list")->required();
  command->add_option("--server", options->server, "Game server address, HOST:PORT")->required();
  command
      ->add_option("--mirror", options->mirrors,
                   "Where players download the files: a web base URL or a local folder "
                   "(repeat for more, in order of preference)")
      ->required()
      ->allow_extra_args(false);
  command
      ->add_option("--maps", options->maps,
                   "The map rotation, MAP,MAP,...; every other map folder becomes an extra map")
      ->delimiter(',')
      ->allow_extra_args(false);
  options->motd_option =
      command->add_option("--motd", options->motd, "Message shown on the launcher's main screen");
  command->add_option("--link", options->links, "A link button, LABEL=URL (repeatable)")
      ->allow_extra_args(false)
      ->check(check_link_text);
  options->output_option = command->add_option(
      "--output", options->output, "Where to write the list (default SERVER_FOLDER/manifest.json)");
  command->add_option("--sign-key", options->sign_key,
                      "Also write OUTPUT.sig, the list's signature, with this private key (made "
                      "by zenthor keygen)");
  return Command{command, [options] { return run_build(*options); }};
}

}  // namespace zenthor::cli

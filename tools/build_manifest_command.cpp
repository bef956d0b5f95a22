// zenthor build-manifest: the host's tool that makes a complete file list from a server folder.
// A rebuild starts from the list already at the output: what the command line does not set is
// carried over, so the options of the first build need not be repeated and nothing a host put in
// the list is lost.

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
#include "core/platform/file_status.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/hash_cache.hpp"
#include "core/sync/server_refresh.hpp"
#include "tools/command.hpp"
#include "tools/executable_block.hpp"
#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace fs = std::filesystem;

namespace {

// The file and the two texts of a `launcher` or `cod4x` block.
struct ExecutableOptions {
  std::string file;
  std::string version;
  std::string url;
  CLI::Option* file_option = nullptr;
};

struct BuildOptions {
  std::string server_folder;
  std::string name;
  std::string server;
  std::vector<std::string> mirrors;
  std::vector<std::string> fallback_mirrors;
  std::vector<std::string> maps;
  std::string motd;
  std::vector<std::string> links;
  std::string output;
  std::string sign_key;
  bool fresh = false;
  ExecutableOptions launcher;
  ExecutableOptions cod4x;
  CLI::Option* name_option = nullptr;
  CLI::Option* server_option = nullptr;
  CLI::Option* mirror_option = nullptr;
  CLI::Option* fallback_option = nullptr;
  CLI::Option* maps_option = nullptr;
  CLI::Option* motd_option = nullptr;
  CLI::Option* links_option = nullptr;
  CLI::Option* output_option = nullptr;
};

bool given(const CLI::Option* option) { return option->count() > 0; }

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
bool has_public_mirror(const Manifest& manifest) {
  const auto is_public = [](const std::string& mirror) { return is_public_source(mirror); };
  return std::any_of(manifest.mirrors.begin(), manifest.mirrors.end(), is_public) ||
         std::any_of(manifest.fallback_mirrors.begin(), manifest.fallback_mirrors.end(), is_public);
}

// What the output holds now: nothing when there is no file there; an error when something is
// there that is not a valid file list, which is then left alone (it may be the host's only copy
// of a list built elsewhere, or a file that has the name by mistake).
Result<std::optional<Manifest>> read_previous_list(const fs::path& output) {
  if (!platform::link_status(output)) return std::optional<Manifest>{};
  const std::string shown = platform::path_to_utf8(output);
  Result<std::string> bytes = read_file(output);
  if (!bytes) return fail(std::move(bytes.error()));
  Result<Manifest> previous = parse_manifest(*bytes);
  if (!previous)
    return fail(std::move(previous.error()).context(shown + " is not a valid file list"));
  return std::optional<Manifest>(std::move(*previous));
}

// The list's own fields: from the command line where given, else from the previous list.
Manifest start_list(const BuildOptions& options, std::optional<Manifest> previous) {
  Manifest manifest = previous ? std::move(*previous) : Manifest{};
  manifest.format = 1;
  manifest.fs_game = kModFolder;
  if (given(options.name_option)) manifest.name = options.name;
  if (given(options.server_option)) manifest.server = options.server;
  if (given(options.mirror_option)) manifest.mirrors = options.mirrors;
  if (given(options.fallback_option)) manifest.fallback_mirrors = options.fallback_mirrors;
  if (given(options.motd_option)) {
    // An empty message takes the carried-over one away.
    manifest.motd = options.motd.empty() ? std::nullopt : std::optional(options.motd);
  }
  if (given(options.links_option)) manifest.links = parse_links(options.links);
  return manifest;
}

// The blocks named on the command line, described from their files.
Status set_executable_blocks(const BuildOptions& options, Manifest& manifest) {
  const bool is_public = has_public_mirror(manifest);
  if (given(options.launcher.file_option)) {
    const ExecutableOptions& launcher = options.launcher;
    Result<ExecutableFile> file =
        describe_executable("launcher", launcher.file, launcher.url, is_public);
    if (!file) return fail(std::move(file.error()));
    manifest.launcher = LauncherUpdate{.version = launcher.version,
                                       .url = launcher.url,
                                       .size = file->size,
                                       .sha256 = std::move(file->sha256)};
  }
  if (given(options.cod4x.file_option)) {
    const ExecutableOptions& cod4x = options.cod4x;
    Result<ExecutableFile> file = describe_executable("cod4x", cod4x.file, cod4x.url, is_public);
    if (!file) return fail(std::move(file.error()));
    manifest.cod4x = Cod4xInstaller{.version = cod4x.version,
                                    .url = cod4x.url,
                                    .size = file->size,
                                    .sha256 = std::move(file->sha256)};
  }
  return {};
}

Result<Manifest> build(const BuildOptions& options, std::optional<Manifest> previous,
                       HashCache& cache) {
  const fs::path server_folder = platform::path_from_utf8(options.server_folder);
  std::error_code ec;
  if (!fs::is_directory(server_folder, ec)) {
    return fail(options.server_folder + " is not a folder");
  }

  Manifest manifest = start_list(options, std::move(previous));
  // Links and special files are left out, as `zenthor serve` would refuse them; the host sees
  // each one.
  const SkipReport report = [](const std::string& line) { print_line(line); };
  const std::vector<std::string> present = list_map_folders(server_folder, report);

  // The rotation as given; a carried-over one keeps only the maps still on the server, as the
  // launcher's own refresh of a server folder does. Every other map folder is an extra map.
  std::vector<std::string> maps;
  if (given(options.maps_option)) {
    for (const std::string& name : options.maps) {
      if (std::find(maps.begin(), maps.end(), name) == maps.end()) maps.push_back(name);
    }
  } else {
    for (const std::string& name : manifest.maps) {
      if (std::find(present.begin(), present.end(), name) != present.end()) {
        maps.push_back(name);
      } else {
        print_line("Dropped map " + name + " from the rotation: its folder is gone");
      }
    }
  }
  std::vector<std::string> extra_maps;
  for (const std::string& name : present) {
    if (std::find(maps.begin(), maps.end(), name) == maps.end()) extra_maps.push_back(name);
  }
  manifest.maps = maps;
  manifest.extra_maps = extra_maps;

  if (Status blocks = set_executable_blocks(options, manifest); !blocks) {
    return fail(std::move(blocks.error()));
  }

  Result<std::vector<FileEntry>> files =
      build_file_list(server_folder, manifest.fs_game, maps, extra_maps, cache, report);
  if (!files) return fail(std::move(files.error()));
  manifest.files = std::move(*files);
  manifest.built_at = built_at_now();

  if (Status rules = check_manifest(manifest); !rules) return fail(std::move(rules.error()));
  if (Status sources = check_download_sources(manifest, has_public_mirror(manifest)); !sources) {
    return fail(std::move(sources.error()));
  }
  return manifest;
}

// True when the previous list is this one, differing at most in when it was built. Such a
// list is left alone: an unchanged folder gives no new list, so hosts who copy the list to
// their mirrors see nothing to copy, and its time still covers every file in it.
bool same_list(std::optional<Manifest> previous, const Manifest& built) {
  if (!previous) return false;
  previous->built_at = built.built_at;
  return *previous == built;
}

void print_summary(const Manifest& manifest) {
  if (!manifest.maps.empty()) print_line("Maps: " + join(manifest.maps, ", "));
  if (!manifest.extra_maps.empty()) print_line("Extra maps: " + join(manifest.extra_maps, ", "));
  if (manifest.launcher) {
    print_line(fmt::format("Launcher {}: {} ({})", manifest.launcher->version,
                           manifest.launcher->url, format_size(manifest.launcher->size)));
  }
  if (manifest.cod4x) {
    const std::string version =
        manifest.cod4x->version.empty() ? "" : " " + manifest.cod4x->version;
    print_line(fmt::format("CoD4x installer{}: {} ({})", version, manifest.cod4x->url,
                           format_size(manifest.cod4x->size)));
  }
}

// The private key's text, read before anything is built so that a wrong key file changes nothing.
Result<std::string> read_sign_key(const std::string& key_file) {
  Result<std::string> pem = read_file(platform::path_from_utf8(key_file));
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
  return write_atomic_own_temporary(sig_path, *signature + "\n");
}

fs::path output_path(const BuildOptions& options) {
  return given(options.output_option)
             ? platform::path_from_utf8(options.output)
             : platform::path_from_utf8(options.server_folder) / "manifest.json";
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

  const fs::path output = output_path(options);
  Result<std::optional<Manifest>> existing = read_previous_list(output);
  if (!existing && !options.fresh) {
    print_error("Could not build the file list: " + existing.error().to_string() +
                ". It was left as it is; --fresh builds a new list over it.");
    return kExitFailed;
  }
  // Compared with the new list even when not carried over: an unchanged list is not rewritten.
  std::optional<Manifest> previous = existing ? std::move(*existing) : std::nullopt;
  if ((!previous || options.fresh) &&
      !(given(options.name_option) && given(options.server_option) &&
        given(options.mirror_option))) {
    print_error("--name, --server and --mirror are needed for a new file list " +
                (options.fresh ? std::string("(--fresh carries nothing over)")
                               : "(there is none at " + platform::path_to_utf8(output) +
                                     " to carry them over from)"));
    return kExitUsage;
  }

  const fs::path cache_file = AppPaths::hash_cache_file();
  HashCache cache = HashCache::load(cache_file);

  Result<Manifest> manifest = build(options, options.fresh ? std::nullopt : previous, cache);
  // Digests taken so far are worth keeping even when the list is refused.
  if (Status saved = cache.save_if_dirty(cache_file); !saved) {
    print_error("could not save the hash cache: " + saved.error().to_string());
  }
  if (!manifest) {
    print_error("Could not build the file list: " + manifest.error().to_string());
    return kExitFailed;
  }

  std::uint64_t bytes = 0;
  for (const FileEntry& entry : manifest->files) bytes += entry.size;
  const std::string totals =
      fmt::format("{} files, {}", manifest->files.size(), format_size(bytes));
  if (same_list(std::move(previous), *manifest)) {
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
  if (Status written = write_atomic_own_temporary(output, list_bytes); !written) {
    print_error("Could not write the file list: " + written.error().to_string());
    return kExitFailed;
  }

  print_line(fmt::format("Wrote {} ({})", platform::path_to_utf8(output), totals));
  print_summary(*manifest);
  return sign(output, list_bytes) ? kExitOk : kExitFailed;
}

void add_executable_options(CLI::App& command, const std::string& block, const std::string& what,
                            ExecutableOptions& options, bool version_required) {
  options.file_option =
      command.add_option("--" + block + "-file", options.file,
                         "Offer " + what +
                             " in the list: the file players get (size and SHA-256 "
                             "are taken from it)");
  CLI::Option* version =
      command.add_option("--" + block + "-version", options.version,
                         "Its version" + std::string(version_required ? "" : " (may be left out)"));
  CLI::Option* url = command.add_option("--" + block + "-url", options.url,
                                        "Where players download it (an .exe address)");
  url->needs(options.file_option);
  version->needs(options.file_option);
  options.file_option->needs(url);
  if (version_required) options.file_option->needs(version);
}

}  // namespace

Command add_build_manifest_command(CLI::App& app) {
  auto options = std::make_shared<BuildOptions>();
  CLI::App* command = app.add_subcommand(
      "build-manifest",
      "Build the file list of a server folder laid out like a player's game folder "
      "(mods/zenthor/ and usermaps/<map>/). A rebuild keeps everything of the list already at "
      "the output that the options do not set.");
  command->add_option("SERVER_FOLDER", options->server_folder, "The server's files")->required();
  options->name_option =
      command->add_option("--name", options->name, "Name of the file list (needed for a new list)");
  options->server_option = command->add_option(
      "--server", options->server, "Game server address, HOST:PORT (needed for a new list)");
  options->mirror_option =
      command
          ->add_option("--mirror", options->mirrors,
                       "Where players download the files: a web base URL or a local folder "
                       "(repeat for more: launchers download from all of them at once; needed for "
                       "a new list)")
          ->allow_extra_args(false);
  options->fallback_option =
      command
          ->add_option("--fallback-mirror", options->fallback_mirrors,
                       "A mirror tried for a file only when every --mirror failed it (repeatable)")
          ->allow_extra_args(false);
  options->maps_option =
      command
          ->add_option("--maps", options->maps,
                       "The map rotation, MAP,MAP,...; every other map folder becomes an extra map")
          ->delimiter(',')
          ->allow_extra_args(false);
  options->motd_option = command->add_option(
      "--motd", options->motd, "Message shown on the launcher's main screen (\"\" removes it)");
  options->links_option =
      command->add_option("--link", options->links, "A link button, LABEL=URL (repeatable)")
          ->allow_extra_args(false)
          ->check(check_link_text);
  add_executable_options(*command, "launcher", "a launcher update", options->launcher, true);
  add_executable_options(*command, "cod4x", "the CoD4x client installer", options->cod4x, false);
  options->output_option = command->add_option(
      "--output", options->output, "Where to write the list (default SERVER_FOLDER/manifest.json)");
  command->add_flag("--fresh", options->fresh,
                    "Start from nothing instead of the list at the output (which is replaced "
                    "even when it does not read)");
  command->add_option("--sign-key", options->sign_key,
                      "Also write OUTPUT.sig, the list's signature, with this private key (made "
                      "by zenthor keygen)");
  return Command{command, [options] { return run_build(*options); }};
}

}  // namespace zenthor::cli

/*
 * Starts the game connected to a server with the mod folder set, after checking the mod folder
 * name, the server address and the game folder in that order, so nothing is started when a check
 * fails; open_folder turns a desktop-open error into a message.
 */
#include "core/game/launch.hpp"

#include "core/game/game_dir.hpp"
#include "core/manifest/manifest.hpp"
#include "core/manifest/rules.hpp"
#include "core/platform/desktop_open.hpp"
#include "core/platform/folders.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace {

constexpr const char* kGameProgram = "iw3mp.exe";

}  // namespace

Result<platform::ChildProcess> launch_game(const LaunchRequest& request) {
  // Exact text comparison with kModFolder; any other value fails before the server is checked.
  if (request.fs_game != kModFolder) {
    return fail("only the VELMORA mods/zenthor folder is supported");
  }
  if (auto server_ok = check_server_address(request.server); !server_ok) {
    return fail(server_ok.error());
  }
  if (!is_game_dir(request.game_dir)) {
    return fail(platform::path_to_utf8(request.game_dir) + " is not a Call of Duty 4 folder (no " +
                kGameProgram + " and main/)");
  }

  platform::ProcessSpec spec;
  spec.program = request.game_dir / kGameProgram;
  spec.args = {"+set", "fs_game", request.fs_game, "+connect", request.server};
  spec.args.insert(spec.args.end(), request.extra_args.begin(), request.extra_args.end());
  spec.working_dir = request.game_dir;
  // Under Wine the game must run in the prefix its data folder was chosen in (mod_base_dir).
  spec.wine_prefix = platform::wine_prefix_for(request.game_dir);

  auto started = platform::start_process(spec);
  if (!started) {
    // The command text exists only for the error message: arguments are joined with single spaces
    // and not quoted.
    std::string command = "start " + platform::path_to_utf8(spec.program);
    for (const auto& arg : spec.args) command += " " + arg;
    return fail(Error::system(started.error()).context(std::move(command)));
  }
  return std::move(*started);
}

Status open_folder(const std::filesystem::path& folder) {
  if (auto ec = platform::open_folder_in_desktop(folder)) {
    return fail(Error::system(ec).context("open " + platform::path_to_utf8(folder)));
  }
  return {};
}

}  // namespace zenthor

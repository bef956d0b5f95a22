/*
 * Picks where mod files go: the game folder when a probe file can be created there, else the
 * game's per-user data folder, created on demand, and the game folder again when that fails too.
 */
#include "core/game/mod_base.hpp"

#include <string>
#include <system_error>

#include "core/platform/empty_file.hpp"
#include "core/platform/folders.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/process_info.hpp"

namespace zenthor {

namespace fs = std::filesystem;

bool is_writable_dir(const fs::path& folder) {
  // The process id keeps two launchers from testing with the same file.
  const fs::path probe = folder / platform::path_from_utf8(".zenthor-launcher-write-test-" +
                                                           std::to_string(platform::current_pid()));
  // A truthy result from create_empty_file counts as failure; a failed removal of the probe is
  // ignored because the answer is already known.
  if (platform::create_empty_file(probe)) return false;
  std::error_code ignored;
  fs::remove(probe, ignored);
  return true;
}

std::optional<fs::path> game_data_dir(const fs::path& game_folder) {
  auto local = platform::program_local_app_data(game_folder);
  if (!local) return std::nullopt;
  return *local / "CallofDuty4MW";
}

fs::path mod_base_dir(const fs::path& game_folder) {
  if (is_writable_dir(game_folder)) return game_folder;
  if (auto data = game_data_dir(game_folder)) {
    std::error_code ec;
    fs::create_directories(*data, ec);
    if (!ec) return *data;
  }
  return game_folder;
}

}  // namespace zenthor

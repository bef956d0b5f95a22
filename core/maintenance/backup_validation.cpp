#include "core/maintenance/backup_validation.hpp"

#include <system_error>

#include "core/foundation/error.hpp"
#include "core/game/game_dir.hpp"
#include "core/platform/links.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/resolved_path.hpp"

namespace fs = std::filesystem;

namespace zenthor {

namespace {

fs::path canonical_or_same(const fs::path& path) {
  auto resolved = platform::resolved_path(path);
  return resolved ? *resolved : path;
}

// Whether `inner` lies below `outer` (or is it, when `or_equal`), component by component.
bool lies_inside(const fs::path& inner, const fs::path& outer, bool or_equal) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  while (i != inner.end() && i->empty()) ++i;
  return or_equal || i != inner.end();
}

bool exists_here(const fs::path& path) {
  const auto state = platform::link_state(path);
  return state && *state != platform::LinkState::Absent;
}

}  // namespace

Status validate_backup(const fs::path& game_folder, const fs::path& backup_folder) {
  if (!is_game_dir(game_folder)) {
    return fail(platform::path_to_utf8(game_folder) + " is not a Call of Duty 4 folder");
  }
  // Without an error code fs::absolute throws when the working folder is gone; this runs on the
  // window's thread.
  std::error_code error;
  const fs::path game = canonical_or_same(fs::absolute(game_folder, error));
  if (error)
    return fail(Error::system(error).context("read " + platform::path_to_utf8(game_folder)));
  if (backup_folder.empty()) return fail("choose a folder to back up into");

  const fs::path backup = fs::absolute(backup_folder, error);
  if (error) {
    return fail(Error::system(error).context("read " + platform::path_to_utf8(backup_folder)));
  }
  if (exists_here(backup)) {
    const fs::path resolved = canonical_or_same(backup);
    if (resolved == game) return fail("the backup folder is the game folder itself");
    if (lies_inside(resolved, game, false)) {
      return fail("the backup folder is inside the game folder");
    }
    if (lies_inside(game, resolved, false)) {
      return fail("the game folder is inside the backup folder");
    }
    return {};
  }
  // A folder still to be made: where it would be made counts, even several levels down from
  // the nearest folder that exists.
  fs::path ancestor = backup.lexically_normal();
  if (!ancestor.has_filename()) ancestor = ancestor.parent_path();
  while (ancestor.has_relative_path() && !exists_here(ancestor)) ancestor = ancestor.parent_path();
  if (exists_here(ancestor) && lies_inside(canonical_or_same(ancestor), game, true)) {
    return fail("the backup folder is inside the game folder");
  }
  return {};
}

}  // namespace zenthor

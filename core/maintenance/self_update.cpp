/*
 * Replaces the running launcher executable with a downloaded one and clears up afterwards.
 * swap_in_update holds the verified download open, renames the running file aside to its ".old"
 * name, moves the download into place and starts it; a failure at any step puts back the earlier
 * renames in reverse order. apply_update runs that swap for this process and then ends it at once.
 * At the next start cleanup_old_launcher deletes the ".old" file, retrying while the ended process
 * may still hold it.
 */
#include "core/maintenance/self_update.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "core/platform/folder_lock.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/process.hpp"
#include "core/platform/process_info.hpp"

namespace zenthor {

namespace {

namespace fs = std::filesystem;

bool is_existing_file(const fs::path& path) {
  std::error_code ec;
  // The error-code form gives false for a missing or unreadable path instead of throwing.
  return fs::is_regular_file(path, ec);
}

// Renames that cannot throw; the error code says how it went.
std::error_code rename_path(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

}  // namespace

Result<fs::path> running_launcher() {
  auto path = platform::executable_path();
  if (!path) return fail(Error("the system does not tell").context("locate the running launcher"));
  return *path;
}

Result<fs::path> launcher_update_folder() {
  auto executable = running_launcher();
  if (!executable) return fail(std::move(executable.error()));
  const fs::path folder = executable->parent_path();
  // A bare executable name has no folder to put the update folder beside.
  if (folder.empty()) return fail("launcher folder");
  return folder / "launcher-update";
}

// "games/launcher.exe" gives stem "launcher" and extension ".exe", so "games/launcher.old.exe".
fs::path old_executable_path(const fs::path& executable) {
  fs::path name = executable.stem();
  name += ".old";
  name += executable.extension();
  return executable.parent_path() / name;
}

Status swap_in_update(const fs::path& executable, const fs::path& downloaded,
                      const platform::ExpectedFile& expected) {
  if (!is_existing_file(downloaded)) {
    return fail("downloaded launcher is missing: " + platform::path_to_utf8(downloaded));
  }
  // Held from the check until the new build has started: what starts is what was checked.
  auto held = platform::HeldFile::open_verified(downloaded, expected, platform::HeldFor::Moving);
  if (!held) {
    return fail(
        Error::system(held.error())
            .context("check the downloaded launcher " + platform::path_to_utf8(downloaded)));
  }
  const fs::path old = old_executable_path(executable);
  std::error_code ignored;
  // A leftover ".old" file from an earlier swap is cleared; a failure here is left for the rename
  // below to report.
  fs::remove(old, ignored);

  // The running file must leave its name before the checked download can take it.
  if (auto ec = rename_path(executable, old)) {
    return fail(Error::system(ec).context("move the running launcher aside to " +
                                          platform::path_to_utf8(old)));
  }
  // If the move fails, the old build is renamed back so the launcher still has an executable at
  // its usual path.
  if (auto ec = held->rename_to(executable)) {
    (void)rename_path(old, executable);
    return fail(Error::system(ec).context("move the new launcher to " +
                                          platform::path_to_utf8(executable)));
  }
  auto started = platform::start_process(platform::ProcessSpec{executable, {"--updated"}, {}, {}});
  // On a failed start both renames are undone in reverse: the download leaves the executable name
  // first, so the old build can return to it.
  if (!started) {
    (void)held->rename_to(downloaded);
    (void)rename_path(old, executable);
    return fail(
        Error::system(started.error()).context("start " + platform::path_to_utf8(executable)));
  }
  started->release();  // the new launcher outlives this one
  // The folder goes once the download run's lock file (left by design) is gone; anything else
  // in it keeps it.
  fs::remove(downloaded.parent_path() / platform::kFolderLockFileName, ignored);
  fs::remove(downloaded.parent_path(), ignored);  // only when empty
  return {};
}

Error apply_update(const fs::path& downloaded, const platform::ExpectedFile& expected) {
  auto executable = running_launcher();
  if (!executable) return std::move(executable.error());
  if (auto swapped = swap_in_update(*executable, downloaded, expected); !swapped) {
    return std::move(swapped.error());
  }
  // std::_Exit skips stream flushing, atexit handlers and destructors, so pending C output is
  // flushed by hand first.
  std::fflush(nullptr);
  std::_Exit(0);
}

void remove_old_executable(const fs::path& executable) {
  const fs::path old = old_executable_path(executable);
  // Ten attempts with a 200 ms sleep after each failure wait at most about 2 seconds in all.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (!is_existing_file(old)) return;
    std::error_code ec;
    // Success needs a true return and no error code; anything else waits and tries again, and the
    // next check returns once the file is gone.
    if (fs::remove(old, ec) && !ec) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

void cleanup_old_launcher() {
  // When the executable path cannot be found, nothing is removed.
  if (auto executable = platform::executable_path()) remove_old_executable(*executable);
}

}  // namespace zenthor

/*
 * Starts a downloaded CoD4x installer only after checking it again and holding it open. It then
 * keeps the held file and the process together, so the file stays held while the installer runs. A
 * direct start is tried first and the shell's elevated start second, both in the Wine prefix of
 * the game.
 */
#include "core/game/cod4x_installer.hpp"

#include <system_error>

#include "core/platform/folders.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/process.hpp"

namespace zenthor {

namespace {

Result<platform::ChildProcess> start_installer(const std::filesystem::path& installer,
                                               const std::filesystem::path& game_dir) {
  // Run through Wine, the installer installs into the prefix the game runs in, where the
  // detection looks.
  const auto prefix = platform::wine_prefix_for(game_dir);
  // When this attempt fails, its error is dropped; only the second attempt's error is reported.
  if (auto direct = platform::start_process(platform::ProcessSpec{
          .program = installer, .args = {}, .working_dir = std::nullopt, .wine_prefix = prefix})) {
    return std::move(*direct);
  }
  auto through_shell = platform::start_elevated_and_wait(installer, prefix);
  if (through_shell) return std::move(*through_shell);
  // Without Wine, say so rather than leave a bare "No such file or directory".
  if (!platform::can_run_windows_programs()) {
    // Keeps the shell's error as the cause, under a message naming the missing Wine.
    return fail(Error("neither wine nor wine64 was found to run this Windows program",
                      through_shell.error()));
  }
  return fail(Error::system(through_shell.error()));
}

}  // namespace

Result<RunningInstaller> run_installer(const std::filesystem::path& installer,
                                       const platform::ExpectedFile& expected,
                                       const std::filesystem::path& game_dir) {
  const std::string context = "start " + platform::path_to_utf8(installer);
  // The file is verified and held before the start, so the process runs the file whose size and
  // SHA-256 were just checked.
  auto held = platform::HeldFile::open_verified(installer, expected, platform::HeldFor::Running);
  if (!held) return fail(Error::system(held.error()).context(context));
  auto process = start_installer(installer, game_dir);
  // The context is built once, so both failures name the same installer path.
  if (!process) return fail(std::move(process.error()).context(context));
  return RunningInstaller{std::move(*held), std::move(*process)};
}

}  // namespace zenthor

// What the screens' buttons do once the frame is drawn.

#include <algorithm>

#include "app/core/launcher_app.hpp"
#include "app/core/overloaded.hpp"
#include "core/foundation/app_paths.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/strays.hpp"

namespace zenthor {

namespace {

// Returns the required files followed by the optional ones, so a run over this list fetches both;
// the plan itself is left unchanged.
std::vector<FileEntry> with_optional(const SyncPlan& plan) {
  std::vector<FileEntry> files = plan.to_download;
  files.insert(files.end(), plan.optional_to_download.begin(), plan.optional_to_download.end());
  return files;
}

}  // namespace

void LauncherApp::apply(const UiAction& action) {
  // Taken once before dispatch, this is null unless the phase is Ready; the Download,
  // DownloadExtraMaps, Play and MoveStraysAside handlers do nothing without it.
  auto* ready = state_.phase.get_if<AppPhase::Ready>();
  std::visit(Overloaded{
                 [&](const UiAction::Download& download) {
                   if (!ready) return;
                   // The extra maps setting decides whether the optional files join this run,
                   // while DownloadExtraMaps below fetches them whatever the setting says.
                   auto files = state_.settings.include_extra_maps ? with_optional(ready->plan)
                                                                   : ready->plan.to_download;
                   // This is a copy because start_download replaces the phase, which destroys the
                   // Ready state this manifest lives in.
                   const Manifest manifest = ready->manifest;
                   start_download(manifest, std::move(files), download.play_after);
                 },
                 [&](const UiAction::DownloadExtraMaps&) {
                   if (!ready) return;
                   const Manifest manifest = ready->manifest;
                   start_download(manifest, with_optional(ready->plan), false);
                 },
                 [&](const UiAction::Play&) {
                   if (!ready) return;
                   // Play also gets a copy rather than a reference into the Ready state.
                   const Manifest manifest = ready->manifest;
                   play(manifest);
                 },
                 [&](const UiAction::MoveStraysAside&) {
                   // move_strays_aside reads the Ready state with std::get, so it is only called
                   // once the phase is known to be Ready.
                   if (ready) move_strays_aside();
                 },
                 [&](const UiAction::Recheck&) { start_check(); },
                 [&](const UiAction::CancelDownload&) {
                   // Cancelling only raises the run's flag and the phase is not changed here; in
                   // any other phase the button does nothing.
                   if (auto* downloading = state_.phase.get_if<AppPhase::Downloading>()) {
                     downloading->progress.cancel.cancel();
                   }
                 },
                 [&](const UiAction::OpenLink& link) {
                   log_line("opening link button " + link.url);
                   window_.open_url(link.url);
                 },
                 [&](const UiAction::Copy& copy) {
                   window_.set_clipboard(copy.text);
                   set_status(StatusColour::Success, "Copied " + copy.text);
                 },
                 [&](const UiAction::OpenSettings&) { state_.settings_open = true; },
                 [&](const UiAction::CloseSettings&) { state_.settings_open = false; },
                 [&](const UiAction::SetAfterLaunch& set) { set_after_launch(set.choice); },
                 [&](const UiAction::SetIncludeExtraMaps& set) {
                   state_.settings.include_extra_maps = set.include;
                   // The choice holds for this run even when it cannot be saved.
                   (void)state_.settings.save();
                 },
                 [&](const UiAction::Cod4x& cod4x) { apply_cod4x_action(cod4x.kind); },
                 [&](const UiAction::LauncherUpdate& update) {
                   // An update that cannot be applied sets the error status; success sets no
                   // status here.
                   if (auto applied = launcher_update_.apply(update.kind); !applied) {
                     set_status(StatusColour::Error,
                                "Could not apply the update: " + applied.error().to_string());
                   }
                 },
                 [&](const UiAction::SettingsPanel& panel) { apply_settings(panel); },
             },
             action.value);
}

void LauncherApp::set_after_launch(AfterLaunch choice) {
  // The names are indexed by the enum's integer value, so their order has to follow the
  // enumerators of AfterLaunch.
  static constexpr const char* kNames[] = {"Hide", "Stay", "Close"};
  state_.settings.set_after_launch(choice);
  (void)state_.settings.save();  // the choice holds for this run even when it cannot be saved
  log_line(std::string("after launch: ") + kNames[static_cast<int>(choice)]);
}

void LauncherApp::move_strays_aside() {
  const auto& ready = std::get<AppPhase::Ready>(state_.phase.value);
  // Returns the number of files moved, or an error whose text goes into the status line.
  auto moved = zenthor::move_strays_aside(ready.plan.strays);
  if (moved) {
    set_status(StatusColour::Success, "Moved " + std::to_string(*moved) + " file(s) aside");
  } else {
    set_status(StatusColour::Error, "Could not move files: " + moved.error().to_string());
  }
  // A check follows whether or not the move worked, so the plan shown reflects what is now on
  // disk.
  start_check();
}

void LauncherApp::save_and_recheck() {
  Settings& settings = state_.settings;
  SettingsBuffers& buffers = state_.buffers;

  // Each field is trimmed first. An empty game folder or server override becomes not set, while
  // the other text fields keep an empty string.
  const std::string game_dir = std::string(trim_white_space(buffers.game_dir));
  settings.game_dir =
      game_dir.empty() ? std::nullopt : std::optional(platform::path_from_utf8(game_dir));
  settings.manifest_url = std::string(trim_white_space(buffers.manifest_url));
  const std::string server_override = std::string(trim_white_space(buffers.server_override));
  settings.server_override =
      server_override.empty() ? std::nullopt : std::optional<std::string>(server_override);
  settings.player_name = std::string(trim_white_space(buffers.player_name));
  settings.extra_args_text = std::string(trim_white_space(buffers.extra_args));
  settings.backup_dir = std::string(trim_white_space(buffers.backup_dir));
  // The count is clamped to 1..16, so a typed 0 becomes 1 and 40 becomes 16 before the cast to
  // size_t.
  settings.workers = static_cast<std::size_t>(std::clamp(buffers.workers, 1, 16));

  // The status reports the save, but the check below runs either way with the settings now in
  // memory.
  if (auto saved = settings.save(); !saved) {
    set_status(StatusColour::Error, "Could not save settings: " + saved.error().to_string());
  } else {
    set_status(StatusColour::Success, "Settings saved");
  }
  start_check();
}

void LauncherApp::verify_all_files() {
  // No cache means it is lent to a running check, so there is nothing to clear.
  if (!state_.hash_cache) return;
  state_.hash_cache->clear();
  (void)state_.hash_cache->save(AppPaths::hash_cache_file());
  log_line("verify all: hash cache cleared");
  set_status(StatusColour::Warning, "Re-reading every file\u2026");
  start_check();
}

}  // namespace zenthor

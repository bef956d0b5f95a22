#pragma once

// Drives LauncherApp frame by frame with no window: a recording window, a manual clock, a
// throwaway profile, a game folder whose iw3mp.exe is the stand-in game, and a loopback file
// host that serves the file list and its files.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/clock.hpp"
#include "app/core/launcher_app.hpp"
#include "app/core/window.hpp"
#include "core/foundation/app_paths.hpp"
#include "core/foundation/settings.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/file_hash.hpp"
#include "tests/support/channel_wait.hpp"
#include "tests/support/mirror_server.hpp"
#include "tests/support/stand_in_game.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::test {

// Records every request the application makes of its window, in order.
class FakeWindow final : public Window {
 public:
  void close() override { calls.push_back("close"); }
  void hide() override { calls.push_back("hide"); }
  void show() override { calls.push_back("show"); }
  void restore_and_focus() override { calls.push_back("restore_and_focus"); }
  void request_frame_after(std::chrono::milliseconds delay) override { delays.push_back(delay); }
  void set_clipboard(std::string_view text) override { clipboard = std::string(text); }
  void open_url(std::string_view url) override { urls.push_back(std::string(url)); }
  std::error_code open_folder(const std::filesystem::path& folder) override {
    folders.push_back(folder);
    return {};
  }

  std::size_t count(std::string_view call) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
  }

  std::vector<std::string> calls;
  std::vector<std::chrono::milliseconds> delays;
  std::string clipboard;
  std::vector<std::string> urls;
  std::vector<std::filesystem::path> folders;
};

class AppFixture : public ::testing::Test {
 protected:
  AppFixture() {
    install_stand_in_game(game_dir_);
    manifest_.format = 1;
    manifest_.name = "VELMORA Zenthor Test";
    manifest_.fs_game = "mods/zenthor";
    manifest_.server = "127.0.0.1:28960";
    manifest_.mirrors = {mirror_.base_url()};
    manifest_.built_at = "2026-12-01T10:20:30Z";
  }

  ~AppFixture() override {
    // Threads of a run the application no longer listens to stop before the profile goes.
    for (const auto& flag : cancels_) flag.cancel();
    // A check still running reads the environment (the data folder): let it hand the hash cache
    // back before the profile puts the environment back.
    if (app_) run_until([&] { return state().hash_cache.has_value(); }, std::chrono::seconds(30));
    // A CoD4x installer download still hashes on its workers: stop it and wait until its last
    // worker lets go, so no thread is inside the crypto library while the process exits.
    if (!app_) return;
    if (auto* downloading =
            std::get_if<Cod4xInstallState::Downloading>(&app_->cod4x_install().state().value)) {
      downloading->cancel.cancel();
      wait_until_disconnected(downloading->events, std::chrono::seconds(30));
    }
  }

  std::string manifest_url() const { return mirror_.base_url() + "/manifest.json"; }

  // Lists a file in the file list and serves it (unless `serve` is false).
  void add_file(const std::string& path, const std::string& content, bool optional = false,
                bool serve = true) {
    const auto scratch = profile_.root() / "hash-scratch";
    write_file(scratch, content);
    FileEntry entry{path, content.size(), file_sha256(scratch).value(), optional};
    manifest_.files.push_back(entry);
    if (serve) mirror_.put(path, content);
  }

  void publish() { mirror_.put("manifest.json", manifest_.to_json_indented()); }

  // Saves settings pointing at the game folder and the file host; `edit` changes them further.
  void save_settings(const std::function<void(Settings&)>& edit = {}) {
    Settings settings;
    settings.game_dir = game_dir_;
    settings.manifest_url = manifest_url();
    settings.set_after_launch(AfterLaunch::Stay);
    if (edit) edit(settings);
    ASSERT_TRUE(settings.save().has_value());
  }

  void start() { app_ = std::make_unique<LauncherApp>(window_, clock_); }

  AppState& state() { return app_->state(); }
  void frame() { app_->run_frame_logic(); }

  // Runs frames until `done` holds; false after `timeout` of real time.
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      frame();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  template <typename Phase>
  bool run_until_phase(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    return run_until([&] { return state().phase.is<Phase>(); }, timeout);
  }

  // Runs frames until the phase is no longer Checking.
  bool settle() {
    return run_until([&] { return !state().phase.is<AppPhase::Checking>(); });
  }

  AppPhase::Ready& ready() { return std::get<AppPhase::Ready>(state().phase.value); }

  // Keeps the running download's cancel flag so the fixture can stop its threads at the end.
  void keep_cancel_flag() {
    if (auto* downloading = state().phase.get_if<AppPhase::Downloading>()) {
      cancels_.push_back(downloading->progress.cancel);
    }
  }

  // launcher.log without the time stamps.
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::string text = read_file_text(AppPaths::log_file());
    std::size_t start = 0;
    while (start < text.size()) {
      auto end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      auto space = line.find(' ');
      lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
      start = end + 1;
    }
    return lines;
  }

  std::size_t log_count(std::string_view prefix) const {
    std::size_t n = 0;
    for (const auto& line : log_lines()) n += line.starts_with(prefix) ? 1 : 0;
    return n;
  }

  bool logged(std::string_view line) const {
    for (const auto& l : log_lines()) {
      if (l == line) return true;
    }
    return false;
  }

  // The Failed phase's message, or nothing else.
  std::string failure() {
    const auto* failed = state().phase.get_if<AppPhase::Failed>();
    return failed ? failed->message : std::string();
  }

  std::string status_text() const {
    return app_->state().status ? app_->state().status->text : std::string();
  }

  TempProfile profile_;
  ManualClock clock_;
  FakeWindow window_;
  MirrorServer mirror_;
  std::filesystem::path game_dir_ = profile_.root() / "games" / "Call of Duty 4";
  Manifest manifest_;
  std::unique_ptr<LauncherApp> app_;
  std::vector<CancelFlag> cancels_;
};

}  // namespace zenthor::test

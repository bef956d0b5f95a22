#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/core/cod4x_state.hpp"
#include "app/core/launcher_job.hpp"
#include "core/foundation/settings.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/manifest.hpp"

namespace zenthor {

// The CoD4x client install: the installer's download, its start for the game folder, and the
// watch until the player closes it. What the launcher does around it (the status line, looking
// for CoD4x again) it hears through `on_event`, also while a waiter takes the events.
class Cod4xInstallFlow final : public LauncherJob {
 public:
  enum class Event { InstallerStarted, InstallerClosed };

  // `http` and `settings` (whose game folder the installer is started for) outlive the flow.
  Cod4xInstallFlow(const HttpClientProfile& http, const Settings& settings,
                   std::function<void(Event)> on_event);

  const Cod4xInstallState& state() const { return state_; }
  // Tests and the screenshot programs put the flow straight into a state.
  Cod4xInstallState& state() { return state_; }

  // Neither downloading nor waiting for the installer: a new try or a re-check may start.
  bool settled() const;
  // Downloads `installer` into the launcher's downloads folder. A download that cannot start
  // shows as Failed.
  void start(const Cod4xInstaller& installer);
  // Forgets an earlier failure (a re-check starts afresh).
  void reset() { state_.value = Cod4xInstallState::Idle{}; }
  // Takes the download's events, starts the downloaded installer and watches it. Never waits.
  void poll();

  bool running() const override;
  // Stops the download (its partial file stays for the next try to resume); an open installer
  // is the player's and stays open.
  void cancel() override;
  bool wait_for_end(std::chrono::milliseconds at_most) override;

 private:
  void start_installer(const std::filesystem::path& installer,
                       const platform::ExpectedFile& expected);
  void watch_installer();

  const HttpClientProfile& http_;
  const Settings& settings_;
  std::function<void(Event)> on_event_;
  Cod4xInstallState state_;
  CancelledDownloads cancelled_;
  JobWake wake_;
};

}  // namespace zenthor

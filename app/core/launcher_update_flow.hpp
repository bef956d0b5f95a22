#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/core/launcher_job.hpp"
#include "app/core/launcher_update_state.hpp"
#include "app/core/ui_action.hpp"
#include "core/foundation/error.hpp"
#include "core/maintenance/self_update_policy.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/manifest.hpp"

namespace zenthor {

// The launcher update banner's flow: the offer after a check, the new build's download, and the
// swap that ends this launcher.
class LauncherUpdateFlow final : public LauncherJob {
 public:
  // `http` outlives the flow. `self_update` decides which announced builds can replace this
  // one and does the swap; tests give a stand-in.
  LauncherUpdateFlow(const HttpClientProfile& http, SelfUpdatePolicy self_update);

  const LauncherUpdateState& state() const { return state_; }
  // Tests and the screenshot programs put the flow straight into a state.
  LauncherUpdateState& state() { return state_; }

  // After each check: offers the list's newer build when this launcher can take it; an offer
  // already made for the same build keeps its state (a running download goes on).
  void offer_from(const Manifest& manifest);
  // The banner's buttons; a button the state does not allow does nothing. Only a swap that
  // failed (and put back what it had moved) comes back, with its error.
  Status apply(UiAction::LauncherUpdate::Kind kind);
  // Takes the download's events and checks the finished build. Never waits.
  void poll();

  bool running() const override;
  // Stops the download; the banner offers the build again.
  void cancel() override;
  bool wait_for_end(std::chrono::milliseconds at_most) override;

 private:
  void start_download();
  Status swap_in();

  const HttpClientProfile& http_;
  SelfUpdatePolicy self_update_;
  LauncherUpdateState state_;
  // The last announced build this launcher cannot run; its refusal is logged once.
  std::optional<std::string> refused_version_;
  CancelledDownloads cancelled_;
  JobWake wake_;
};

}  // namespace zenthor

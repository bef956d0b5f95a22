// What the launcher does around the CoD4x install flow: the CoD4x-missing block's buttons, and
// the status line and the detection once the installer has started or closed.

#include "app/core/launcher_app.hpp"
#include "app/core/settings_action.hpp"
#include "core/foundation/log.hpp"

namespace zenthor {

void LauncherApp::apply_cod4x_action(UiAction::Cod4x::Kind kind) {
  using Kind = UiAction::Cod4x::Kind;
  // Install, OpenWebSite and Recheck act only once the install flow has settled; Cancel is passed
  // on in every state.
  const bool settled = cod4x_install_.settled();
  switch (kind) {
    case Kind::Install:
      if (!settled) break;
      if (const auto* ready = state_.phase.get_if<AppPhase::Ready>();
          ready && ready->manifest.cod4x) {
        // Nothing starts when the phase is not Ready or the manifest names no CoD4x installer.
        cod4x_install_.start(*ready->manifest.cod4x);
      }
      break;
    case Kind::Cancel:
      cod4x_install_.cancel();
      break;
    case Kind::OpenWebSite:
      if (!settled) break;
      log_line(std::string("opening the CoD4x web site ") + kCod4xWebSite +
               " from the CoD4x-missing block");
      window_.open_url(kCod4xWebSite);
      break;
    case Kind::Recheck:
      if (!settled) break;
      redetect_cod4x();
      // Detection runs before the reset, so the status below reports the fresh result.
      cod4x_install_.reset();
      if (state_.cod4x_detected) {
        set_status(StatusColour::Success, "CoD4x found (" + *state_.cod4x_detected + ")");
      } else {
        set_status(StatusColour::Warning, "Still no CoD4x in the game folder");
      }
      break;
  }
}

void LauncherApp::on_cod4x_event(Cod4xInstallFlow::Event event) {
  switch (event) {
    // This case only sets a status line; nothing is detected until the installer closes.
    case Cod4xInstallFlow::Event::InstallerStarted:
      set_status(StatusColour::Warning,
                 "CoD4x installer started. Follow its steps, then come back.");
      break;
    case Cod4xInstallFlow::Event::InstallerClosed:
      // The folder is looked at again once the installer closes, and the status tells whether the
      // client now shows up.
      redetect_cod4x();
      if (state_.cod4x_detected) {
        set_status(StatusColour::Success, "CoD4x client installed");
      } else {
        set_status(StatusColour::Warning,
                   "Installer closed, but CoD4x was not found in the game folder");
      }
      break;
  }
}

}  // namespace zenthor

#pragma once

#include <string>
#include <variant>

#include "app/core/settings_action.hpp"
#include "core/foundation/settings.hpp"

namespace zenthor {

// A request a screen records while it is drawn; LauncherApp::apply carries it out right after
// drawing, so no work ever starts in the middle of a frame's drawing.
struct UiAction {
  struct Download {
    bool play_after = false;
    friend bool operator==(const Download&, const Download&) = default;
  };
  struct DownloadExtraMaps {
    friend bool operator==(const DownloadExtraMaps&, const DownloadExtraMaps&) = default;
  };
  struct Play {
    friend bool operator==(const Play&, const Play&) = default;
  };
  struct MoveStraysAside {
    friend bool operator==(const MoveStraysAside&, const MoveStraysAside&) = default;
  };
  struct Recheck {
    friend bool operator==(const Recheck&, const Recheck&) = default;
  };
  struct CancelDownload {
    friend bool operator==(const CancelDownload&, const CancelDownload&) = default;
  };
  struct OpenLink {
    std::string url;
    friend bool operator==(const OpenLink&, const OpenLink&) = default;
  };
  struct Copy {
    std::string text;
    friend bool operator==(const Copy&, const Copy&) = default;
  };
  struct OpenSettings {
    friend bool operator==(const OpenSettings&, const OpenSettings&) = default;
  };
  struct CloseSettings {
    friend bool operator==(const CloseSettings&, const CloseSettings&) = default;
  };
  // The after-launch choice, saved at once.
  struct SetAfterLaunch {
    AfterLaunch choice = AfterLaunch::Hide;
    friend bool operator==(const SetAfterLaunch&, const SetAfterLaunch&) = default;
  };
  // "Keep extra maps updated with the rest", saved at once.
  struct SetIncludeExtraMaps {
    bool include = false;
    friend bool operator==(const SetIncludeExtraMaps&, const SetIncludeExtraMaps&) = default;
  };

  // The CoD4x-missing block's buttons.
  struct Cod4x {
    enum class Kind { Install, Cancel, OpenWebSite, Recheck };
    Kind kind = Kind::Install;
    friend bool operator==(const Cod4x&, const Cod4x&) = default;
  };
  // The launcher update banner's buttons ("Update now" and "Retry" both download).
  struct LauncherUpdate {
    enum class Kind { Download, Cancel, Dismiss, Apply };
    Kind kind = Kind::Download;
    friend bool operator==(const LauncherUpdate&, const LauncherUpdate&) = default;
  };

  // Everything the settings screen asks for (edits, backup, maintenance).
  using SettingsPanel = SettingsAction;

  std::variant<Download, DownloadExtraMaps, Play, MoveStraysAside, Recheck, CancelDownload,
               OpenLink, Copy, OpenSettings, CloseSettings, SetAfterLaunch, SetIncludeExtraMaps,
               Cod4x, LauncherUpdate, SettingsPanel>
      value;

  friend bool operator==(const UiAction&, const UiAction&) = default;
};

}  // namespace zenthor

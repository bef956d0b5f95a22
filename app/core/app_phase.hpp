#pragma once

#include <optional>
#include <string>
#include <variant>

#include "app/core/clock.hpp"
#include "app/core/download_progress.hpp"
#include "core/foundation/channel.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/download_event.hpp"
#include "core/sync/scan_plan.hpp"
#include "core/workflow/check_outcome.hpp"

namespace zenthor {

// Where the launcher stands with the player's files.
struct AppPhase {
  // No valid game folder is set; no check can run.
  struct NoGameFolder {};
  // The check job runs; its progress reports and then its one result arrive here.
  struct Checking {
    Receiver<CheckMessage> results;
    // The latest hashing report, and when (on the application's clock) the first one came.
    std::optional<CheckProgress> progress;
    std::optional<Clock::time_point> hashing_since;
  };
  // The check finished; the player decides what to do.
  struct Ready {
    Manifest manifest;
    SyncPlan plan;
    std::optional<std::string> offline_note;
  };
  // A download run is going.
  struct Downloading {
    Receiver<DownloadEvent> events;
    DownloadProgress progress;
  };
  // A check or a download ended in an error.
  struct Failed {
    std::string message;
  };

  std::variant<NoGameFolder, Checking, Ready, Downloading, Failed> value;

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  template <typename T>
  T* get_if() {
    return std::get_if<T>(&value);
  }
  template <typename T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }
};

}  // namespace zenthor

#pragma once

#include <optional>

#include "app/core/ui_action.hpp"

namespace zenthor {

struct DownloadProgress;

// "IN FLIGHT": one line and one bar per file being transferred, in byte order of the paths.
void draw_in_flight(const DownloadProgress& progress);

// The action bar while downloading: "Cancel" and the note that partial files resume.
void draw_download_strip(std::optional<UiAction>& action);

}  // namespace zenthor

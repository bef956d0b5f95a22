/*
 * Pieces for the download phase: a progress bar for each transfer in flight, and the action bar's
 * cancel strip.
 */
#include "app/screens/download_blocks.hpp"

#include <imgui.h>

#include <string>

#include "app/core/download_progress.hpp"
#include "app/screens/text.hpp"
#include "app/screens/widgets.hpp"
#include "core/foundation/formatting.hpp"

namespace zenthor {

namespace {

std::string file_name(const std::string& path) {
  // Returns everything after the last '/', so "a/b.ff" gives "b.ff". A path with no '/' comes back
  // whole.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void draw_in_flight(const DownloadProgress& progress) {
  section_title("IN FLIGHT");
  for (const auto& [path, file] : progress.in_flight) {
    // The full path scopes the bar's ids, so two files with the same name in different folders
    // stay apart.
    ImGui::PushID(path.c_str());
    wrapped_text(file_name(path));
    const float fraction =
        file.total == 0 ? 0.0f : static_cast<float>(static_cast<double>(file.done) / file.total);
    progress_bar(fraction, format_size(file.done) + " / " + format_size(file.total), 12.0f);
    ImGui::PopID();
  }
}

void draw_download_strip(std::optional<UiAction>& action) {
  constexpr const char* kNote = "Partial files resume next time.";
  FlowRow row;
  row.next(button_width("Cancel"));
  if (button("Cancel")) action = UiAction{UiAction::CancelDownload{}};
  row.next(ImGui::CalcTextSize(kNote).x);
  ImGui::AlignTextToFramePadding();
  weak_wrapped_text(kNote);
}

}  // namespace zenthor

/*
 * Draws the FILES section of the ready phase. It shows the files to download (or the
 * all-up-to-date line), the optional extra maps with their setting, files in the mod folder the
 * server lacks, and the map lists. Everything comes from the ready phase's sync plan and manifest.
 * Buttons and the checkbox only record a UiAction for the caller. Text runs go through flow_text,
 * so items share a line until the width runs out.
 */
#include "app/screens/files_block.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/launcher_app.hpp"
#include "app/screens/feature_blocks.hpp"
#include "app/screens/item_probe.hpp"
#include "app/screens/palette.hpp"
#include "app/screens/text.hpp"
#include "app/screens/theme.hpp"
#include "app/screens/widgets.hpp"
#include "core/foundation/formatting.hpp"
#include "core/platform/path_text.hpp"
#include "core/workflow/download_tally.hpp"

namespace zenthor {

namespace {

constexpr float kListMaxHeight = 120.0f;

// Text items left to right, wrapping to the next line as the width runs out.
void flow_text(FlowRow& row, const std::string& value, ImFont* font, ImU32 colour) {
  // The font is pushed before measuring, so the width is that of the font the text is drawn in.
  ImGui::PushFont(font);
  const float width = ImGui::CalcTextSize(value.c_str()).x;
  row.next(width);
  // When the row reports the item as too wide, it is drawn wrapped instead of as one unbroken
  // line.
  if (row.too_wide(width)) {
    wrapped_text(value, colour);
  } else {
    text(value, colour);
  }
  ImGui::PopFont();
}

// The list of files to fetch: a dark framed box, at most 120 high, scrolling beyond.
void draw_download_list(const std::vector<FileEntry>& files) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 padding(8.0f, 6.0f);
  // Lines are measured against the width left inside the child's padding, which is the same width
  // they wrap at when drawn.
  const float inner_width = ImGui::GetContentRegionAvail().x - 2 * padding.x;
  std::vector<std::string> lines;
  lines.reserve(files.size());
  float content = 0.0f;
  for (const FileEntry& file : files) {
    lines.push_back(file.path + "  (" + format_size(file.size) + ")");
    // Summing stops once past the cap, because the height is clamped to it anyway. Every line is
    // still built for drawing.
    if (content <= kListMaxHeight) {
      content += ImGui::CalcTextSize(lines.back().c_str(), nullptr, false, inner_width).y +
                 style.ItemSpacing.y;
    }
  }
  const float height = std::min(kListMaxHeight, content - style.ItemSpacing.y + 2 * padding.y);

  ImGui::PushStyleColor(ImGuiCol_ChildBg, palette::kPanelFill);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
  // A width of zero takes the full available width. The flag keeps the window padding on this
  // borderless child.
  ImGui::BeginChild("to download", ImVec2(0.0f, height), false,
                    ImGuiWindowFlags_AlwaysUseWindowPadding);
  for (const std::string& line : lines) weak_wrapped_text(line);
  ImGui::EndChild();
  // Pops the three style variables and the one colour pushed above.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
}

void draw_required_files(const SyncPlan& plan) {
  // With nothing to fetch, only the success line shows and the list is left out.
  if (plan.to_download.empty()) {
    wrapped_text("All " + count_text(plan.up_to_date, "file") + " are up to date",
                 palette::kSuccess);
    return;
  }
  FlowRow row;
  flow_text(row,
            count_text(plan.to_download.size(), "file") + " to download (" +
                format_size(total_size(plan.to_download)) + ")",
            bold_font(), palette::kWarning);
  flow_text(row, std::to_string(plan.up_to_date) + " already up to date",
            style_font(TextStyle::Body), palette::kWeakText);
  draw_download_list(plan.to_download);
}

void draw_extra_maps(const LauncherApp& app, const SyncPlan& plan,
                     std::optional<UiAction>& action) {
  const std::uint64_t missing = plan.optional_to_download.size();
  const std::uint64_t total = missing + plan.optional_up_to_date;
  // Missing and present optional files together make the total; with neither, the whole extra-maps
  // part is left out.
  if (total == 0) return;
  space(6.0f);
  if (missing > 0) {
    FlowRow row;
    flow_text(row,
              "Extra maps: " + std::to_string(missing) + " of " + std::to_string(total) +
                  " files to fetch (" + format_size(total_size(plan.optional_to_download)) + ")",
              style_font(TextStyle::Body), palette::kWeakText);
    row.next(button_width("Download extra maps"));
    if (button("Download extra maps")) action = UiAction{UiAction::DownloadExtraMaps{}};
  } else {
    weak_wrapped_text("Extra maps: all " + std::to_string(total) + " files present");
  }
  // This is a copy of the setting. The checkbox changes only this local value, and the change
  // reaches the settings through the recorded action.
  bool keep_updated = app.state().settings.include_extra_maps;
  constexpr const char* kKeepUpdated = "Keep extra maps updated with the rest";
  if (checkbox(kKeepUpdated, &keep_updated)) {
    action = UiAction{UiAction::SetIncludeExtraMaps{keep_updated}};
  }
}

void draw_strays(const SyncPlan& plan, std::optional<UiAction>& action) {
  if (plan.strays.empty()) return;
  space(10.0f);
  wrapped_text(std::to_string(plan.strays.size()) +
                   " file(s) in your mod folder are not on the server and would get you kicked:",
               palette::kWarning);
  // Only the file names are listed, converted to UTF-8 for ImGui.
  for (const auto& stray : plan.strays) wrapped_text(platform::path_to_utf8(stray.filename()));
  weak_wrapped_text(
      "If you just added them to the server too, the list refreshes on its own. Otherwise move "
      "them into _not_on_server, inside the mod folder (nothing is deleted).");
  const std::string label = "Move " + count_text(plan.strays.size(), "file") + " aside";
  if (button(label,
             "They go to the _not_on_server folder next to the mod files, where you can "
             "get them back.")) {
    action = UiAction{UiAction::MoveStraysAside{}};
  }
}

void draw_map_names(const std::vector<std::string>& maps,
                    const std::optional<std::string>& current) {
  FlowRow row;
  for (const std::string& map : maps) {
    // The map the server reports as current is drawn in the accent colour; the rest are weak.
    const bool playing = current && *current == map;
    flow_text(row, map, style_font(TextStyle::Body),
              playing ? palette::kAccent : palette::kWeakText);
  }
}

void draw_map_lists(const Manifest& manifest, const std::optional<std::string>& current) {
  if (manifest.maps.empty() && manifest.extra_maps.empty()) return;
  space(6.0f);
  const std::string rotation = "Map rotation (" + std::to_string(manifest.maps.size()) + " maps)";
  // The rotation starts open: it is what the server plays; the other maps start folded.
  const bool rotation_open = ImGui::TreeNodeEx(rotation.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
  // The probe follows each tree node directly, so it sees the node and not its contents. TreePop
  // runs only when the node opened, as ImGui requires.
  probe_last_item(rotation);
  if (rotation_open) {
    draw_map_names(manifest.maps, current);
    ImGui::TreePop();
  }
  // With no other maps the second node is left out.
  if (manifest.extra_maps.empty()) return;
  const std::string others =
      "Other maps on the server (" + std::to_string(manifest.extra_maps.size()) + ")";
  const bool others_open = ImGui::TreeNode(others.c_str());
  probe_last_item(others);
  if (others_open) {
    draw_map_names(manifest.extra_maps, current);
    ImGui::TreePop();
  }
}

}  // namespace

void draw_files_block(const LauncherApp& app, std::optional<UiAction>& action) {
  const auto* ready = app.state().phase.get_if<AppPhase::Ready>();
  // Outside the ready phase there is no plan to show, so nothing is drawn, not even the title.
  if (ready == nullptr) return;
  section_title("FILES");
  draw_required_files(ready->plan);
  draw_extra_maps(app, ready->plan, action);
  draw_strays(ready->plan, action);
  draw_map_lists(ready->manifest, current_map_name(app.state()));
}

}  // namespace zenthor

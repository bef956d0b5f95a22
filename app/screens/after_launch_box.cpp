/*
 * Draws the after-launch combo from a fixed table of entries and reports a new pick. entry_of maps
 * the stored choice to the text shown in the closed box.
 */
#include "app/screens/after_launch_box.hpp"

#include <imgui.h>

#include <string>

#include "app/screens/item_probe.hpp"
#include "core/foundation/settings.hpp"

namespace zenthor {

namespace {

struct Entry {
  AfterLaunch choice;
  const char* text;
};

constexpr Entry kEntries[] = {
    {AfterLaunch::Hide, "Hide the launcher until the game closes"},
    {AfterLaunch::Stay, "Keep the launcher open"},
    {AfterLaunch::Close, "Close the launcher"},
};

const Entry& entry_of(AfterLaunch choice) {
  for (const Entry& entry : kEntries) {
    if (entry.choice == choice) return entry;
  }
  // A choice missing from the table shows as the first entry's text.
  return kEntries[0];
}

}  // namespace

std::optional<AfterLaunch> after_launch_box(const char* id, AfterLaunch current_choice) {
  const Entry& current = entry_of(current_choice);
  // The "##" prefix hides the label, while the id still keeps the two boxes apart.
  const std::string label = std::string("##") + id;
  std::optional<AfterLaunch> picked;
  ImGui::SetNextItemWidth(300.0f);
  const bool open = ImGui::BeginCombo(label.c_str(), current.text);
  probe_last_item(id);
  if (open) {
    for (const Entry& entry : kEntries) {
      const bool selected = entry.choice == current_choice;
      // Clicking the entry already chosen leaves `picked` empty, so only a real change is
      // reported.
      if (ImGui::Selectable(entry.text, selected) && !selected) picked = entry.choice;
      probe_last_item(entry.text);
      if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  return picked;
}

}  // namespace zenthor

#include "app/screens/after_launch_box.hpp"

#include <imgui.h>

#include <string>

#include "app/screens/item_probe.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/settings.hpp"

namespace zenthor {

namespace {

struct Entry {
  AfterLaunch choice;
  const char* text;
  const char* log_name;
};

constexpr Entry kEntries[] = {
    {AfterLaunch::Hide, "Hide the launcher until the game closes", "Hide"},
    {AfterLaunch::Stay, "Keep the launcher open", "Stay"},
    {AfterLaunch::Close, "Close the launcher", "Close"},
};

const Entry& entry_of(AfterLaunch choice) {
  for (const Entry& entry : kEntries) {
    if (entry.choice == choice) return entry;
  }
  return kEntries[0];
}

}  // namespace

bool after_launch_box(const char* id, Settings& settings) {
  const Entry& current = entry_of(settings.after_launch);
  const std::string label = std::string("##") + id;
  bool changed = false;
  ImGui::SetNextItemWidth(300.0f);
  const bool open = ImGui::BeginCombo(label.c_str(), current.text);
  probe_last_item(id);
  if (open) {
    for (const Entry& entry : kEntries) {
      const bool selected = entry.choice == settings.after_launch;
      if (ImGui::Selectable(entry.text, selected) && !selected) {
        settings.set_after_launch(entry.choice);
        (void)settings.save();  // the choice holds for this run even when it cannot be saved
        log_line(std::string("after launch: ") + entry.log_name);
        changed = true;
      }
      probe_last_item(entry.text);
      if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  return changed;
}

}  // namespace zenthor

/*
 * Forwards the last submitted widget's label, rectangle and enabled flag, taken from ImGui's
 * internal last-item data, to the one installed listener, if any.
 */
#include "app/screens/item_probe.hpp"

#include <imgui_internal.h>

#include <utility>

namespace zenthor {

namespace {

ItemProbe g_probe;

}  // namespace

void set_item_probe(ItemProbe probe) { g_probe = std::move(probe); }

void probe_last_item(std::string_view label) {
  if (!g_probe) return;
  const ImGuiLastItemData& item = ImGui::GetCurrentContext()->LastItemData;
  // With no "##", find gives npos and substr keeps the whole label.
  const std::size_t id_start = label.find("##");
  ProbedItem probed;
  probed.label = std::string(label.substr(0, id_start));
  probed.min = item.Rect.Min;
  probed.max = item.Rect.Max;
  probed.enabled = (item.InFlags & ImGuiItemFlags_Disabled) == 0;
  g_probe(probed);
}

}  // namespace zenthor

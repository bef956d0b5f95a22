#pragma once

#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>

// A seam for headless tests: the screens' interactive widgets report their label, rectangle and
// enabled state here right after they are submitted, so a test can find a button and click it.
// Nothing listens in the launcher itself.

namespace zenthor {

struct ProbedItem {
  std::string label;  // the visible label, without any "##id" suffix
  ImVec2 min;
  ImVec2 max;
  bool enabled = true;
};

using ItemProbe = std::function<void(const ProbedItem&)>;

// Installs (or, with an empty function, removes) the listener.
void set_item_probe(ItemProbe probe);
// Reports the item submitted last under `label`.
void probe_last_item(std::string_view label);

}  // namespace zenthor

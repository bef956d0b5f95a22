#pragma once

// Reads what the last rendered frame would paint: the extent of the vertices drawn with a given
// texture, and whether anything runs past the right edge of its clip rectangle.

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

namespace zenthor::test {

struct TexturedExtent {
  int commands = 0;
  ImVec2 min{FLT_MAX, FLT_MAX};
  ImVec2 max{-FLT_MAX, -FLT_MAX};
  float max_u = -FLT_MAX;
};

inline TexturedExtent textured_extent(ImTextureID texture) {
  TexturedExtent extent;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr || cmd.TextureId != texture || cmd.ElemCount == 0) continue;
      ++extent.commands;
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        const ImDrawVert& v = list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset];
        extent.min = ImVec2(std::min(extent.min.x, v.pos.x), std::min(extent.min.y, v.pos.y));
        extent.max = ImVec2(std::max(extent.max.x, v.pos.x), std::max(extent.max.y, v.pos.y));
        extent.max_u = std::max(extent.max_u, v.uv.x);
      }
    }
  }
  return extent;
}

// The first draw list whose vertices reach past the right edge of their clip rectangle (text
// cut off at a panel's edge), or an empty string.
inline std::string first_right_overflow() {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr) continue;
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        const ImDrawVert& v = list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset];
        if (v.pos.x > cmd.ClipRect.z + 1.0f && v.pos.y >= cmd.ClipRect.y &&
            v.pos.y <= cmd.ClipRect.w) {
          return std::string(list->_OwnerName ? list->_OwnerName : "?") +
                 " at x=" + std::to_string(v.pos.x) + " past " + std::to_string(cmd.ClipRect.z);
        }
      }
    }
  }
  return {};
}

}  // namespace zenthor::test

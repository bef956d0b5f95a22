#include "app/core/launcher_app.hpp"

#include <imgui.h>

#include <chrono>

#include "core/foundation/version.hpp"

namespace zenthor {

namespace {

// While nothing runs the launcher still looks at its jobs and deadlines once a second.
constexpr std::chrono::milliseconds kIdleFrameDelay{1000};

void draw_footer() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float height = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().WindowPadding.y;
  ImGui::SetNextWindowPos(
      ImVec2(viewport->WorkPos.x, viewport->WorkPos.y + viewport->WorkSize.y - height));
  ImGui::SetNextWindowSize(ImVec2(viewport->WorkSize.x, height));
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus;
  if (ImGui::Begin("footer", nullptr, flags)) {
    ImGui::Text("v%s", kVersion);
  }
  ImGui::End();
}

}  // namespace

LauncherApp::LauncherApp(Window& window, const Clock& clock) : window_(window), clock_(clock) {}

void LauncherApp::update() {
  window_.request_frame_after(kIdleFrameDelay);
  draw_footer();
}

}  // namespace zenthor

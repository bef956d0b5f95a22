/*
 * Drives a Dear ImGui context without a renderer. The constructor sets the display size, the frame
 * time and a clipboard held in clipboard_, builds the font atlas and gives it a dummy texture id.
 * frame() opens a host window covering the display and turns on ImGui's log to the clipboard, so
 * the drawn text reaches clipboard_ through SetClipboardTextFn when the window ends. bare_frame()
 * skips the host window and the capture. Each frame makes context_ current first.
 */
#include "tests/support/imgui_frame_runner.hpp"

#include <cstdint>

namespace zenthor::test {

ImGuiFrameRunner::ImGuiFrameRunner(ImVec2 display_size, const std::function<void()>& setup) {
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = display_size;
  io.DeltaTime = kFrameSeconds;
  // The clipboard callbacks find this runner again through ClipboardUserData.
  io.ClipboardUserData = this;
  io.SetClipboardTextFn = [](void* user, const char* text) {
    static_cast<ImGuiFrameRunner*>(user)->clipboard_ = text;
  };
  io.GetClipboardTextFn = [](void* user) {
    return static_cast<ImGuiFrameRunner*>(user)->clipboard_.c_str();
  };
  if (setup) setup();
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // The atlas must be built before the first NewFrame; the pixels are only built here, never
  // uploaded.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  // Never drawn; any non-null handle will do.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
}

ImGuiFrameRunner::~ImGuiFrameRunner() { ImGui::DestroyContext(context_); }

void ImGuiFrameRunner::set_display_size(ImVec2 size) { ImGui::GetIO().DisplaySize = size; }

void ImGuiFrameRunner::begin_frame() {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().DeltaTime = kFrameSeconds;
  ImGui::NewFrame();
}

void ImGuiFrameRunner::end_frame() {
  ImGui::Render();
  // The wheel is reset after each frame, so one scroll() affects one frame, while the mouse
  // position and button stay until changed.
  ImGui::GetIO().MouseWheel = 0.0f;
}

std::string ImGuiFrameRunner::frame(const std::function<void()>& draw) {
  begin_frame();
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  constexpr ImGuiWindowFlags kHostFlags =
      ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;
  // Cleared first so the returned text holds only this frame's log.
  clipboard_.clear();
  ImGui::Begin("##test host", nullptr, kHostFlags);
  ImGui::LogToClipboard();
  draw();
  ImGui::End();  // hands the logged text to the clipboard
  std::string text = clipboard_;
  end_frame();
  return text;
}

void ImGuiFrameRunner::bare_frame(const std::function<void()>& draw) {
  begin_frame();
  draw();
  end_frame();
}

void ImGuiFrameRunner::move_mouse(ImVec2 position) { ImGui::GetIO().MousePos = position; }

void ImGuiFrameRunner::set_mouse_down(bool down) { ImGui::GetIO().MouseDown[0] = down; }

void ImGuiFrameRunner::scroll(float wheel) { ImGui::GetIO().MouseWheel = wheel; }

}  // namespace zenthor::test

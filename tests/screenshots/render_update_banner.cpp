// render_update_banner PNG: draws the main screen with the launcher update banner offering a
// newer build and writes the window's pixels to PNG. The Linux launcher never offers its own
// update (the list's launcher is a Windows program), so this is the only way to see the banner
// there. Needs a display (scripts/screenshots.sh runs it under Xvfb); the window stays hidden.

#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui_impl_opengl3.h>

#include "app/core/clock.hpp"
#include "app/core/launcher_app.hpp"
#include "app/core/window.hpp"
#include "app/screens/gl_texture.hpp"
#include "app/screens/textures.hpp"
#include "app/screens/theme.hpp"
#include "app/screens/window_frame.hpp"
#include "tests/app/quiet_window.hpp"
#include "tests/app/sample_manifest.hpp"
#include "tests/support/temp_profile.hpp"

namespace {

using namespace zenthor;

constexpr int kWidth = 920;
constexpr int kHeight = 720;

void put_offer_on_screen(LauncherApp& app) {
  AppState& state = app.state();
  state.settings_open = false;
  state.cod4x_detection_ran = true;
  state.cod4x_detected = "cod4x_021.dll";
  SyncPlan plan;
  plan.up_to_date = 14;  // everything the list names is in place: the banner is the news
  state.phase.value = AppPhase::Ready{test::sample_manifest(), std::move(plan), std::nullopt};
  app.launcher_update().state().offer = LauncherUpdate{
      "0.4.0", "http://127.0.0.1:1/zenthor-launcher.exe", 14'200'000, std::string(64, 'b')};
  app.launcher_update().state().value = LauncherUpdateState::Offered{};
}

// The frame buffer bottom row first, as PNG wants it.
std::vector<unsigned char> read_pixels(int width, int height) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<unsigned char> flipped(rgba.size());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(row * y), row,
                flipped.begin() + static_cast<std::ptrdiff_t>(row * (height - 1 - y)));
  }
  return flipped;
}

int render(const std::filesystem::path& output) {
  if (glfwInit() != GLFW_TRUE) {
    std::fprintf(stderr, "render_update_banner: no display\n");
    return 1;
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* handle = glfwCreateWindow(kWidth, kHeight, "update banner", nullptr, nullptr);
  if (handle == nullptr) {
    std::fprintf(stderr, "render_update_banner: no OpenGL 3.3 window\n");
    glfwTerminate();
    return 1;
  }
  glfwMakeContextCurrent(handle);
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplGlfw_InitForOpenGL(handle, false);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  install_theme();
  make_textures(upload_gl_texture);

  int status = 0;
  {
    test::QuietWindow window;
    SteadyClock clock;
    LauncherApp app(window, clock);
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(handle, &width, &height);
    // A few frames, so that the layout has settled (sizes measured in one frame are used in the
    // next).
    for (int frame = 0; frame < 4; ++frame) {
      put_offer_on_screen(app);
      ImGui_ImplOpenGL3_NewFrame();
      ImGui_ImplGlfw_NewFrame();
      ImGui::GetIO().MousePos = ImVec2(-1, -1);
      ImGui::NewFrame();
      (void)draw_screens(app);
      ImGui::Render();
      glViewport(0, 0, width, height);
      glClearColor(11 / 255.0f, 11 / 255.0f, 13 / 255.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
    glFinish();
    const std::vector<unsigned char> pixels = read_pixels(width, height);
    const std::filesystem::path temporary = output.string() + ".tmp";
    if (stbi_write_png(temporary.c_str(), width, height, 4, pixels.data(), width * 4) == 0) {
      std::fprintf(stderr, "render_update_banner: could not write %s\n", temporary.c_str());
      status = 1;
    } else {
      std::filesystem::rename(temporary, output);
    }
    // The check the application started at its birth reads the profile: let it end first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!app.state().hash_cache.has_value() && std::chrono::steady_clock::now() < deadline) {
      app.run_frame_logic();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(handle);
  glfwTerminate();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_update_banner OUTPUT.png\n");
    return 2;
  }
  const std::filesystem::path output = std::filesystem::absolute(argv[1]);
  // A throwaway profile: the application's start reads settings and looks for a game.
  zenthor::test::TempProfile profile;
  return render(output);
}

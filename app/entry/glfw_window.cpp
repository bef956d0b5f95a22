#include "app/entry/glfw_window.hpp"

#include <imgui.h>
#include <imgui_impl_glfw.h>

#include <array>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui_impl_opengl3.h>

#include "core/platform/cpu_time.hpp"
#include "core/platform/desktop_open.hpp"
#include "core/platform/environment.hpp"

namespace zenthor {

namespace {

using std::chrono::steady_clock;

// ImGui shows the effect of an input event (hover, release) one frame later; after a frame
// woken by input, one more frame follows at once.
constexpr std::chrono::milliseconds kSettleDelay{0};

// A fingerprint of everything a frame would put on screen. Frames asked for by the pacing
// usually draw exactly what is already shown; presenting them again only costs the renderer
// (a software renderer under Xvfb spends most of an idle launcher's time there).
std::uint64_t fingerprint(const ImDrawData& data, int width, int height) {
  std::uint64_t hash = 1469598103934665603ull;
  const auto mix = [&hash](const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  };
  mix(&width, sizeof width);
  mix(&height, sizeof height);
  mix(&data.DisplaySize, sizeof data.DisplaySize);
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    mix(list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.size_in_bytes()));
    mix(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.size_in_bytes()));
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      mix(&cmd.ClipRect, sizeof cmd.ClipRect);
      mix(&cmd.TextureId, sizeof cmd.TextureId);
      mix(&cmd.VtxOffset, sizeof cmd.VtxOffset);
      mix(&cmd.IdxOffset, sizeof cmd.IdxOffset);
      mix(&cmd.ElemCount, sizeof cmd.ElemCount);
    }
  }
  return hash;
}

float usable_scale(float scale) { return scale > 0.0f ? scale : 1.0f; }

// The smallest size in points, at `scale` pixels per point.
void set_size_limits(GLFWwindow* handle, int min_width, int min_height, float scale) {
  const auto pixels = [scale = usable_scale(scale)](int points) {
    return static_cast<int>(static_cast<float>(points) * scale + 0.5f);
  };
  glfwSetWindowSizeLimits(handle, pixels(min_width), pixels(min_height), GLFW_DONT_CARE,
                          GLFW_DONT_CARE);
}

std::string last_glfw_error() {
  const char* description = nullptr;
  glfwGetError(&description);
  return description != nullptr ? description : "unknown GLFW error";
}

}  // namespace

Result<std::unique_ptr<GlfwWindow>> GlfwWindow::open(const WindowOptions& options) {
  if (glfwInit() != GLFW_TRUE) {
    return fail(Error(last_glfw_error()).context("initialise the window system"));
  }

  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options.title.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.title.c_str());
  // Shown only once its size limits and icon are set, so nobody ever sees it without them.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  // GLFW opens the window at the given size times the display's scale.
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, options.scale_to_display ? GLFW_TRUE : GLFW_FALSE);

  GLFWwindow* handle =
      glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
  if (handle == nullptr) {
    Error error = Error(last_glfw_error()).context("create the window");
    glfwTerminate();
    return fail(std::move(error));
  }
  float x_scale = 1.0f;
  float y_scale = 1.0f;
  if (options.scale_to_display) glfwGetWindowContentScale(handle, &x_scale, &y_scale);
  set_size_limits(handle, options.min_width, options.min_height, x_scale);
  if (options.icon_size > 0 &&
      options.icon_rgba.size() == static_cast<std::size_t>(options.icon_size) *
                                      static_cast<std::size_t>(options.icon_size) * 4) {
    // GLFW copies the pixels but wants a mutable pointer.
    std::vector<unsigned char> pixels(options.icon_rgba.begin(), options.icon_rgba.end());
    const GLFWimage icon{options.icon_size, options.icon_size, pixels.data()};
    glfwSetWindowIcon(handle, 1, &icon);
  }
  glfwShowWindow(handle);
  glfwMakeContextCurrent(handle);
  glfwSwapInterval(1);

  ImFontAtlas* fonts = options.font_atlas ? options.font_atlas() : nullptr;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext(fonts);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the window keeps no state between runs
  io.LogFilename = nullptr;
  ImGui_ImplGlfw_InitForOpenGL(handle, true);
  ImGui_ImplOpenGL3_Init("#version 330 core");

  // Made last: ImGui's back end has installed its callbacks, which the window's own chain to.
  std::unique_ptr<GlfwWindow> window(new GlfwWindow(handle));
  window->scale_to_display_ = options.scale_to_display;
  window->display_scale_ = usable_scale(x_scale);
  window->min_width_ = options.min_width;
  window->min_height_ = options.min_height;
  return window;
}

GlfwWindow::GlfwWindow(GLFWwindow* handle)
    : handle_(handle),
      next_frame_(steady_clock::now()),
      // A measuring aid for bench/: the wall-clock time of the first presented frame.
      report_first_frame_(platform::env_var("ZENTHOR_REPORT_FIRST_FRAME").has_value()) {
  // Uncovered or resized windows need their picture again even when the frame is unchanged.
  glfwSetWindowUserPointer(handle_, this);
  // Button transitions are queued and fed one per frame (see ButtonFeed); ImGui's own callback
  // still runs for what else it tracks.
  glfwSetMouseButtonCallback(handle_, [](GLFWwindow* window, int button, int action, int mods) {
    ImGui_ImplGlfw_MouseButtonCallback(window, button, action, mods);
    if (auto* self = static_cast<GlfwWindow*>(glfwGetWindowUserPointer(window))) {
      if (action == GLFW_PRESS || action == GLFW_RELEASE) {
        self->buttons_.record(button, action == GLFW_PRESS);
      }
    }
  });
  // Moved to a display of another scale (GLFW resizes the window itself).
  glfwSetWindowContentScaleCallback(handle_, [](GLFWwindow* window, float x_scale, float) {
    auto* self = static_cast<GlfwWindow*>(glfwGetWindowUserPointer(window));
    if (self != nullptr && self->scale_to_display_) self->take_display_scale(x_scale);
  });
  glfwSetWindowRefreshCallback(handle_, [](GLFWwindow* window) {
    if (auto* self = static_cast<GlfwWindow*>(glfwGetWindowUserPointer(window))) {
      self->must_present_ = true;
    }
  });
}

GlfwWindow::~GlfwWindow() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(handle_);
  glfwTerminate();
}

void GlfwWindow::run(const std::function<void()>& frame,
                     const std::function<bool()>& between_frames) {
  while (glfwWindowShouldClose(handle_) == GLFW_FALSE) {
    wait_for_next_frame();
    if (glfwWindowShouldClose(handle_) == GLFW_TRUE) break;
    const bool woken_by_input = next_frame_ && steady_clock::now() < *next_frame_;
    next_frame_.reset();
    draw_frame(frame);
    if (woken_by_input) request_frame_after(kSettleDelay);
    if (between_frames && between_frames()) {
      // New glyphs: the frame that needed them showed replacement glyphs; show them at once.
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
      request_frame_after(std::chrono::milliseconds(0));
    }
  }
}

void GlfwWindow::wait_for_next_frame() {
  if (!next_frame_) {
    glfwWaitEvents();
    return;
  }
  const auto now = steady_clock::now();
  if (*next_frame_ <= now) {
    glfwPollEvents();
    return;
  }
  glfwWaitEventsTimeout(std::chrono::duration<double>(*next_frame_ - now).count());
}

void GlfwWindow::take_display_scale(float scale) {
  display_scale_ = usable_scale(scale);
  set_size_limits(handle_, min_width_, min_height_, display_scale_);
  must_present_ = true;
}

void GlfwWindow::draw_frame(const std::function<void()>& frame) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // The back end gave the window's size and the cursor in pixels; ImGui lays out in points and
  // draws them at display_scale_ pixels each.
  if (display_scale_ != 1.0f && io.DisplayFramebufferScale.x == 1.0f) {
    io.DisplaySize = ImVec2(io.DisplaySize.x / display_scale_, io.DisplaySize.y / display_scale_);
    io.DisplayFramebufferScale = ImVec2(display_scale_, display_scale_);
    if (io.MousePos.x != -FLT_MAX) {
      io.MousePos = ImVec2(io.MousePos.x / display_scale_, io.MousePos.y / display_scale_);
    }
  }
  // The back end read the buttons' state now; the queued transitions say it one step at a time.
  std::array<bool, ButtonFeed::kButtons> down{};
  const bool more_input = buttons_.feed(down);
  for (std::size_t i = 0; i < down.size(); ++i) io.MouseDown[i] = down[i];
  if (more_input) request_frame_after(std::chrono::milliseconds(0));
  ImGui::NewFrame();
  frame();
  ImGui::Render();

  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(handle_, &width, &height);
  const std::uint64_t shown = fingerprint(*ImGui::GetDrawData(), width, height);
  if (!must_present_ && shown == presented_) return;
  must_present_ = false;
  presented_ = shown;

  glViewport(0, 0, width, height);
  glClearColor(11 / 255.0f, 11 / 255.0f, 13 / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(handle_);

  if (report_first_frame_) {
    report_first_frame_ = false;
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // The processor time of all threads too: on a busy machine it is the steadier figure.
    const std::chrono::milliseconds cpu = platform::process_cpu_time();
    std::fprintf(stderr, "first frame at %lld ns, CPU %lld ms\n",
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count()),
                 static_cast<long long>(cpu.count()));
  }
}

void GlfwWindow::close() { glfwSetWindowShouldClose(handle_, GLFW_TRUE); }

void GlfwWindow::hide() { glfwHideWindow(handle_); }

void GlfwWindow::show() { glfwShowWindow(handle_); }

void GlfwWindow::restore_and_focus() {
  glfwRestoreWindow(handle_);
  glfwFocusWindow(handle_);
}

void GlfwWindow::request_frame_after(std::chrono::milliseconds delay) {
  const auto due = steady_clock::now() + delay;
  if (!next_frame_ || due < *next_frame_) next_frame_ = due;
}

void GlfwWindow::set_clipboard(std::string_view text) {
  glfwSetClipboardString(handle_, std::string(text).c_str());
}

// The browser runs on its own; a failure to start it is not the window's concern.
void GlfwWindow::open_url(std::string_view url) { (void)platform::open_url_in_desktop(url); }

}  // namespace zenthor

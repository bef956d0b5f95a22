// zenthor-launcher: logs the start, opens the window and runs the launcher until the window
// closes. Command-line arguments are ignored.

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "app/core/clock.hpp"
#include "app/core/launcher_app.hpp"
#include "app/entry/glfw_window.hpp"
#include "app/screens/gl_texture.hpp"
#include "app/screens/script_glyphs.hpp"
#include "app/screens/textures.hpp"
#include "app/screens/theme.hpp"
#include "app/screens/window_frame.hpp"
#include "assets/window_icon.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/version.hpp"
#include "core/maintenance/self_update.hpp"
#include "core/platform/display_scale.hpp"
#include "core/platform/system_fonts.hpp"

namespace {

// The pixels of the look: what the start spends most of its own time on.
struct PreparedLook {
  zenthor::ThemeFonts fonts;
  zenthor::TextureImages images;
};

// Runs the window until it closes; false when it could not be opened.
bool run_launcher() {
  using namespace zenthor;

  // The fonts and images need no window: they are made on a worker while the window and its GL
  // context open, and handed over before the first frame. No ImGui context exists meanwhile
  // (the window makes it once the atlas is ready), so the worker has ImGui to itself.
  ImFontAtlas atlas;  // outlives the window, whose ImGui context draws with it
  std::future<PreparedLook> look = std::async(std::launch::async, [&atlas] {
    return PreparedLook{build_theme_fonts(atlas), texture_images()};
  });

  WindowOptions options;
  options.title = "VELMORA Zenthor";
  options.width = 920;
  options.height = 720;
  options.min_width = 720;
  options.min_height = 560;
  options.icon_size = 64;
  options.icon_rgba = assets::window_icon();
  options.scale_to_display = platform::window_scales_itself();
  options.font_atlas = [&look, &atlas] {
    look.wait();
    return &atlas;
  };

  auto window = GlfwWindow::open(options);
  if (!window) {
    const std::string message = "window could not be opened: " + window.error().to_string();
    log_line(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    return false;
  }

  // The textures need the window's GL context; the look must be in place before the first frame.
  const PreparedLook prepared = look.get();
  install_theme(prepared.fonts);
  upload_textures(prepared.images, upload_gl_texture);

  // Glyphs of other scripts join the atlas between frames, once a frame has drawn them.
  ScriptGlyphs script_glyphs(platform::script_fallback_fonts());
  std::vector<char32_t> missing_glyphs;

  SteadyClock clock;
  LauncherApp app(**window, clock);
  (*window)->run(
      [&app, &missing_glyphs] {
        app.run_frame_logic();
        ScreensOutcome drawn = draw_screens(app);
        missing_glyphs = std::move(drawn.missing_glyphs);
        app.end_frame(std::move(drawn.action), drawn.redraw_soon, drawn.animating);
      },
      [&script_glyphs, &missing_glyphs] {
        const bool added = !missing_glyphs.empty() && script_glyphs.add(missing_glyphs);
        missing_glyphs.clear();
        return added;
      });
  return true;
}

}  // namespace

int main() {
  zenthor::log_line(std::string("launcher v") + zenthor::kVersion + " started");
  // What a self-update left behind goes before the window opens; failures do not matter.
  zenthor::cleanup_old_launcher();

  const bool ran = run_launcher();

  // Job threads still running (a download, a check) end with the process; they are never
  // joined. Leaving without static destructors keeps them from touching torn-down globals.
  // (This also skips LeakSanitizer's exit check, which would only report the GL driver's
  // allocations; the application's own code is leak-checked by its frame-by-frame tests.)
  std::fflush(nullptr);
  std::_Exit(ran ? 0 : 1);
}

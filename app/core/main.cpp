// zenthor-launcher: logs the start, opens the window and runs the launcher until the window
// closes. Command-line arguments are ignored.

#include <cstdio>
#include <string>

#include "app/core/clock.hpp"
#include "app/core/glfw_window.hpp"
#include "app/core/launcher_app.hpp"
#include "assets/window_icon.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/version.hpp"

// main starts no worker of its own; everything after the window opens happens inside app.update,
// which the window's run loop calls for each frame.
int main() {
  using namespace zenthor;

  // This is written before the window is tried, so a start that fails to open one still records
  // the version.
  log_line(std::string("launcher v") + kVersion + " started");

  WindowOptions options;
  options.title = "VELMORA Zenthor";
  options.width = 920;
  options.height = 720;
  options.min_width = 720;
  options.min_height = 560;
  options.icon_size = 64;
  options.icon_rgba = assets::window_icon();

  auto window = GlfwWindow::open(options);
  // On failure the reason goes both to the log and to stderr, and the process exits with status 1
  // without building the app.
  if (!window) {
    const std::string message = "window could not be opened: " + window.error().to_string();
    log_line(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }

  SteadyClock clock;
  // `**window` unwraps the result and then the pointer. The app is declared after the window and
  // clock, so it is destroyed before both.
  LauncherApp app(**window, clock);
  (*window)->run([&app] { app.update(); });
  return 0;
}

// CPU time of one frame of the launcher's busiest Ready screen: the whole window (header,
// footer, main screen with every block, the settings panel closed) built by ImGui without a
// graphics card. Rendering the vertices is the GPU's business and is not measured.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/core/clock.hpp"
#include "app/core/launcher_app.hpp"
#include "app/core/window.hpp"
#include "app/screens/textures.hpp"
#include "app/screens/theme.hpp"
#include "app/screens/window_frame.hpp"
#include "tests/app/quiet_window.hpp"
#include "tests/support/imgui_frame_runner.hpp"
#include "tests/support/temp_profile.hpp"

namespace {

using namespace zenthor;

FileEntry entry(std::string path, std::uint64_t size, bool optional = false) {
  return FileEntry{std::move(path), size, std::string(64, 'a'), optional};
}

// A Ready phase with everything a real server can show at once.
void make_busy_ready(AppState& state) {
  Manifest manifest;
  manifest.name = "VELMORA Zenthor";
  manifest.server = "127.0.0.1:28960";
  manifest.motd =
      "Season 4 is live: new ember maps in the rotation, double XP all weekend. Be kind, no "
      "camping in spawn. Report cheaters on Discord with a demo.";
  manifest.links = {{"Discord", "u"}, {"Rules", "u"}, {"Ban appeals", "u"}, {"Stats", "u"}};
  SyncPlan plan;
  for (int i = 0; i < 24; ++i) {
    plan.to_download.push_back(
        entry("usermaps/mp_map_" + std::to_string(i) + "/mp_map_" + std::to_string(i) + ".ff",
              9'000'000 - static_cast<std::uint64_t>(i)));
  }
  for (int i = 0; i < 6; ++i)
    plan.optional_to_download.push_back(entry("usermaps/x/x.ff", 5, true));
  for (int i = 0; i < 8; ++i)
    plan.strays.push_back("mods/zenthor/stray_" + std::to_string(i) + ".iwd");
  for (int i = 0; i < 30; ++i) manifest.maps.push_back("mp_rotation_" + std::to_string(i));
  for (int i = 0; i < 40; ++i) manifest.extra_maps.push_back("mp_extra_" + std::to_string(i));
  plan.up_to_date = 57;
  plan.optional_up_to_date = 3;
  state.phase.value = AppPhase::Ready{manifest, plan,
                                      "Could not reach the file host. Using the file list saved "
                                      "on 2026-12-01."};
  state.cod4x_detected.reset();
  state.settings_open = false;
  state.status =
      StatusMessage{"check: 57 up to date, 24 to download, 8 strays", StatusColour::Warning};
}

void BM_BusiestReadyFrame(benchmark::State& bench) {
  test::TempProfile profile;
  test::ImGuiFrameRunner runner(ImVec2(920, 720), [] { install_theme(); });
  std::intptr_t next = 1;
  make_textures([&next](const Image&) { return reinterpret_cast<ImTextureID>(next++); });
  test::QuietWindow window;
  SteadyClock clock;
  LauncherApp app(window, clock);
  make_busy_ready(app.state());
  for (int i = 0; i < 5; ++i) runner.bare_frame([&] { draw_screens(app); });  // layout settles
  for (auto _ : bench) {
    runner.bare_frame([&] { benchmark::DoNotOptimize(draw_screens(app)); });
  }
}
BENCHMARK(BM_BusiestReadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The launcher's window and the `zenthor` command line share one workflow: the same check,
// download and play on one fixture write the same log lines.

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/app_paths.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/tools/cli_process.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;

class FrontEndsLog : public AppFixture {
 protected:
  FrontEndsLog() {
    add_file("mods/zenthor/a.iwd", std::string(40'000, 'a'));
    add_file("mods/zenthor/b.iwd", std::string(30'000, 'b'), false, false);
    publish();
    mirror_.put("mods/zenthor/b.iwd",
                MirrorFile{.content = "", .behaviour = MirrorBehaviour::Status});
    save_settings();
  }

  void serve_b() { mirror_.put("mods/zenthor/b.iwd", std::string(30'000, 'b')); }

  // The log up to the game's start, with the pid made comparable.
  std::vector<std::string> lines_until_launch() const {
    std::vector<std::string> lines;
    const std::regex pid(R"(\(pid \d+\))");
    for (const std::string& line : log_lines()) {
      lines.push_back(std::regex_replace(line, pid, "(pid N)"));
      if (line.starts_with("launched game")) break;
    }
    return lines;
  }

  // Back to the state before the first run: no mod files, no cache, no saved list, no log.
  void forget_everything() {
    fs::remove_all(game_dir_ / "mods");
    fs::remove(AppPaths::hash_cache_file());
    fs::remove(AppPaths::manifest_cache_file());
    fs::remove(AppPaths::log_file());
    mirror_.put("mods/zenthor/b.iwd",
                MirrorFile{.content = "", .behaviour = MirrorBehaviour::Status});
  }
};

TEST_F(FrontEndsLog, TheWindowAndTheCommandLineWriteTheSameLines) {
  // The window: a check, a run with one failure, then a check, a run and the game.
  start();
  ASSERT_TRUE(settle());
  app_->apply({UiAction::Download{.play_after = true}});
  ASSERT_TRUE(run_until([&] { return state().phase.is<AppPhase::Failed>(); }));
  serve_b();
  app_->apply({UiAction::Recheck{}});
  ASSERT_TRUE(settle());
  app_->apply({UiAction::Download{.play_after = true}});
  ASSERT_TRUE(run_until([&] { return log_count("launched game") > 0; }));
  ASSERT_TRUE(settle());  // the check that follows hands the cache back before the next run
  const std::vector<std::string> window_lines = lines_until_launch();

  // The command line, on the same folders.
  forget_everything();
  const fs::path outputs = profile_.root() / "outputs";
  fs::create_directories(outputs);
  EXPECT_EQ(run_zenthor({"sync", "--play"}, outputs).exit_code, 1);
  serve_b();
  const CliResult played = run_zenthor({"sync", "--play"}, outputs);
  EXPECT_EQ(played.exit_code, 0) << played.err;

  EXPECT_EQ(lines_until_launch(), window_lines);
  EXPECT_EQ(window_lines.size(), 8u) << ::testing::PrintToString(window_lines);
}

}  // namespace
}  // namespace zenthor::test

#pragma once

// The `zenthor` command line tried from outside, on both systems: a server folder, a stand-in
// game folder, and the program run as a child with its output captured.

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_profile.hpp"
#include "tests/tools/cli_process.hpp"

namespace zenthor::test {

// Each byte is seed plus (i * 7) % 251, since % binds before +; so i = 1 gives seed + 7 and i = 36
// gives seed + 1, and the run repeats every 251 bytes.
inline std::string pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 251);
  return bytes;
}

class ZenthorCli : public ::testing::Test {
 protected:
  std::filesystem::path server() const { return profile_.root() / "server"; }
  std::filesystem::path game() const { return profile_.root() / "game"; }
  std::filesystem::path outputs() const { return profile_.root() / "outputs"; }

  void SetUp() override {
    std::filesystem::create_directories(outputs());
    // Tests rely on these sizes, such as the range requests near byte 300'000 and the hashing
    // totals.
    write_file(server() / "mods/zenthor/z_mod.iwd", pattern(300'000, 'a'));
    write_file(server() / "mods/zenthor/mod.ff", pattern(2'000, 'b'));
    write_file(server() / "usermaps/mp_alpha/mp_alpha.ff", pattern(40'000, 'c'));
    write_file(server() / "usermaps/mp_beta/mp_beta.ff", pattern(20'000, 'd'));
    std::filesystem::create_directories(game() / "main");
    write_file(game() / "iw3mp.exe", "MZ stand-in");
  }

  CliResult run(const std::vector<std::string>& args) { return run_zenthor(args, outputs()); }

  CliResult build_manifest(const std::string& mirror) {
    return run({"build-manifest", server().string(), "--name", "Test server", "--server",
                "127.0.0.1:28960", "--mirror", mirror, "--maps", "mp_alpha"});
  }

  // `zenthor serve` on a port of its choosing; the port is read from its first line.
  std::unique_ptr<CliProcess> serve(std::string& base_url) {
    auto process = std::make_unique<CliProcess>(
        std::vector<std::string>{"serve", server().string(), "--port", "0"}, outputs());
    std::smatch match;
    const std::regex address(R"(http://127\.0\.0\.1:(\d+)/)");
    std::string first_line;
    // match points into first_line, so that string lives outside the lambda; polling stops once
    // the URL with the chosen port appears.
    EXPECT_TRUE(process->wait_until([&] {
      first_line = process->out();
      return std::regex_search(first_line, match, address);
    })) << process->err();
    base_url = "http://127.0.0.1:" + match[1].str();
    return process;
  }

  std::vector<std::string> game_args(const std::string& url) {
    return {"--game-dir", game().string(), "--manifest-url", url};
  }

  // Takes head by value and appends tail; for example, with({"check"}, game_args(u)) gives check,
  // --game-dir, the game folder, --manifest-url, u.
  std::vector<std::string> with(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  }

  TempProfile profile_;
};

}  // namespace zenthor::test

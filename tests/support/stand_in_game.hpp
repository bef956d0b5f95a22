#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zenthor::test {

// How the stand-in game ends.
struct StandInBehaviour {
  int exit_code = 0;
  int signal = 0;                 // when not 0, the game dies by this signal instead
  bool wait_for_release = false;  // run until release_stand_in_game()
};

// What the stand-in game saw when it started.
struct StandInRecord {
  std::filesystem::path working_dir;
  std::vector<std::string> args;  // without the program itself
};

// Makes `game_dir` a game folder (main/ and iw3mp.exe) whose iw3mp.exe is the stand-in.
void install_stand_in_game(const std::filesystem::path& game_dir, StandInBehaviour behaviour = {});
// Lets a stand-in started with wait_for_release end.
void release_stand_in_game(const std::filesystem::path& game_dir);
// The record of the last start, once it exists.
std::optional<StandInRecord> read_stand_in_record(const std::filesystem::path& game_dir);
// Waits (polling) until the record exists; nothing after `timeout`.
std::optional<StandInRecord> wait_for_stand_in_record(
    const std::filesystem::path& game_dir,
    std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace zenthor::test

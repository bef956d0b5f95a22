#include "tests/support/stand_in_game.hpp"

#include <fstream>
#include <stdexcept>
#include <thread>

namespace zenthor::test {

namespace fs = std::filesystem;

void install_stand_in_game(const fs::path& game_dir, StandInBehaviour behaviour) {
  fs::create_directories(game_dir / "main");
  fs::copy_file(ZENTHOR_STANDIN_GAME_PATH, game_dir / "iw3mp.exe",
                fs::copy_options::overwrite_existing);
  std::ofstream config(game_dir / "standin.conf", std::ios::trunc);
  config << "exit=" << behaviour.exit_code << "\n"
         << "signal=" << behaviour.signal << "\n"
         << "wait=" << (behaviour.wait_for_release ? 1 : 0) << "\n";
  if (!config) throw std::runtime_error("cannot configure the stand-in game");
  std::error_code ignored;
  fs::remove(game_dir / "standin-record.txt", ignored);
  fs::remove(game_dir / "standin-release", ignored);
}

void release_stand_in_game(const fs::path& game_dir) {
  std::ofstream(game_dir / "standin-release") << "go\n";
}

std::optional<StandInRecord> read_stand_in_record(const fs::path& game_dir) {
  std::ifstream in(game_dir / "standin-record.txt");
  if (!in) return std::nullopt;
  StandInRecord record;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("cwd=")) record.working_dir = line.substr(4);
    if (line.starts_with("arg=")) record.args.push_back(line.substr(4));
  }
  return record;
}

std::optional<StandInRecord> wait_for_stand_in_record(const fs::path& game_dir,
                                                      std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto record = read_stand_in_record(game_dir)) return record;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

}  // namespace zenthor::test

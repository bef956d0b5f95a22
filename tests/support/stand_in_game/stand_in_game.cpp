// A stand-in for iw3mp.exe in tests. It reads "standin.conf" beside its own executable, writes
// its working folder and arguments to "standin-record.txt" there, optionally waits until the
// file "standin-release" appears (or its folder goes), then ends with the configured exit code
// or signal.
//
// standin.conf lines: "exit=N", "signal=N", "wait=1".

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
  int exit_code = 0;
  int signal_number = 0;
  bool wait = false;
  std::ifstream config(folder / "standin.conf");
  for (std::string line; std::getline(config, line);) {
    if (line.starts_with("exit=")) exit_code = std::stoi(line.substr(5));
    if (line.starts_with("signal=")) signal_number = std::stoi(line.substr(7));
    if (line.starts_with("wait=")) wait = line.substr(5) == "1";
  }

  {
    std::ofstream record(folder / "standin-record.tmp", std::ios::trunc);
    record << "cwd=" << fs::current_path().string() << "\n";
    for (int i = 1; i < argc; ++i) record << "arg=" << argv[i] << "\n";
  }
  fs::rename(folder / "standin-record.tmp", folder / "standin-record.txt");

  // A test that ends early removes the folder: never outlive it, and never hang a run.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (wait && !fs::exists(folder / "standin-release") && fs::exists(folder / "standin.conf") &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (signal_number != 0) {
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
  }
  return exit_code;
}

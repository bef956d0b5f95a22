// A stand-in for iw3mp.exe in tests. It reads "standin.conf" beside its own executable, writes
// its working folder and arguments to "standin-record.txt" there, optionally waits until the
// file "standin-release" appears (or its folder goes), then ends with the configured exit code
// or signal.
//
// standin.conf lines: "exit=N", "signal=N", "wait=1".

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#endif

#include "core/platform/path_text.hpp"
#include "core/platform/process_info.hpp"

namespace fs = std::filesystem;

// The arguments as UTF-8, without the program. On Windows they are read from the UTF-16 command
// line by the system's own CommandLineToArgvW rules, the ones every Windows program meets.
std::vector<std::string> arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 1; wide != nullptr && i < count; ++i) {
    args.push_back(zenthor::platform::path_to_utf8(fs::path(wide[i])));
  }
  ::LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

int main(int argc, char** argv) {
  const auto exe = zenthor::platform::executable_path();
  if (!exe) return 125;
  const fs::path folder = exe->parent_path();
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
    record << "cwd=" << zenthor::platform::path_to_utf8(fs::current_path()) << "\n";
    for (const auto& arg : arguments(argc, argv)) record << "arg=" << arg << "\n";
  }
  fs::rename(folder / "standin-record.tmp", folder / "standin-record.txt");

  // A test that ends early removes the folder: never outlive it, and never hang a run.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (wait && !fs::exists(folder / "standin-release") && fs::exists(folder / "standin.conf") &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (signal_number != 0) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }
  return exit_code;
}

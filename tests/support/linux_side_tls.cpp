/*
 * Gives the Windows test build a scratch folder shared with a Python TLS helper that runs on the
 * Linux side of Wine. start() launches the script through run_linux_program, passing the folder's
 * Linux path, and from then on the two sides talk only through files in that folder. write() puts
 * text there for the script to read. wait_for() polls every 10 ms until a file the script writes
 * appears, and the destructor deletes the folder with everything in it.
 */
#include "tests/support/linux_side_tls.hpp"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/platform/path_text.hpp"
#include "tests/support/wine_side.hpp"

namespace zenthor::test {

namespace {

std::filesystem::path fresh_folder() {
  static std::atomic<int> counter{0};
  // The steady-clock count plus a counter shared by all calls keeps folder names apart, even for
  // two helpers made within the same clock tick.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("zenthor-tls-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(folder);
  return folder;
}

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

LinuxSideTls::LinuxSideTls() : folder_(fresh_folder()) {}

LinuxSideTls::~LinuxSideTls() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(folder_, ignored);
}

void LinuxSideTls::start(const std::string& command, const std::vector<std::string>& args) const {
  const auto folder = linux_path(folder_);
  // linux_path() gives nothing outside Wine, so the helper cannot run there.
  if (!folder) throw std::runtime_error("the TLS helper runs only under Wine");
  std::vector<std::string> line = {ZENTHOR_TLS_RELAY_SCRIPT, command, *folder};
  line.insert(line.end(), args.begin(), args.end());
  if (!run_linux_program("/usr/bin/python3", line)) {
    throw std::runtime_error("the TLS helper cannot be started");
  }
}

std::string LinuxSideTls::wait_for(const std::string& name, int seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const std::filesystem::path file = folder_ / name;
  // Only the file's existence is checked; once the deadline passes it throws, after 60 s with the
  // default.
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the TLS helper did not write " + name);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return read_text(file);
}

void LinuxSideTls::write(const std::string& name, const std::string& text) const {
  std::ofstream out(folder_ / name, std::ios::binary);
  out << text;
  // flush() reports a failure to open the file as well as a failure to write it, so one check
  // covers both.
  if (!out.flush()) throw std::runtime_error("cannot write " + name + " for the TLS helper");
}

}  // namespace zenthor::test

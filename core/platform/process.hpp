#pragma once

// Starting other programs and asking, without waiting, whether they have ended.
//
// On Windows a program is started with CreateProcess, its arguments quoted so that the
// program's CommandLineToArgvW gives them back exactly, with no creation flags. On Linux (where the
// game runs through Wine or Proton) a program is started with posix_spawn; a Windows program (a
// file beginning with the bytes "MZ") that cannot be executed directly is started as `wine
// <program> <arguments...>`. Exit status: the exit code of a normal end; a death by signal N is
// reported as the code 0x80000000 + N, so it reads like the exception codes a crashed Windows
// program ends with (top bit set).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zenthor::platform {

struct ProcessSpec {
  std::filesystem::path program;
  std::vector<std::string> args;  // not including the program itself
  std::optional<std::filesystem::path> working_dir;
  // A Windows program started through Wine runs with WINEPREFIX set to this, so it reads and
  // writes where the launcher looked (see wine_prefix_for). Unused for programs started directly.
  std::optional<std::filesystem::path> wine_prefix;
};

// A started program. Move-only. Dropping it (or calling release) stops watching the program
// without stopping it.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(long pid) : pid_(pid) {}
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The process id; 0 once released or ended.
  long pid() const { return pid_; }
  bool held() const { return pid_ > 0; }

  // Never waits: nothing while the program runs, its exit status once it has ended (the
  // process is then no longer held), or the system's error when the question fails.
  std::expected<std::optional<std::uint32_t>, std::error_code> try_wait();

  // Stops watching the program; it keeps running.
  void release();

 private:
  long pid_ = 0;
};

// Starts `spec.program` with its arguments in its working folder; standard streams and the
// environment are inherited.
std::expected<ChildProcess, std::error_code> start_process(const ProcessSpec& spec);

// Whether a Windows program can be started here at all: always on Windows; elsewhere only when
// Wine (`wine` or `wine64`) is on the PATH.
bool can_run_windows_programs();

// Starts `program` through the shell, which may ask for elevation, as `start /wait` would, and
// returns a process that lives until the program has ended. The path is never read by a command
// interpreter, where "&", "^", "%" or "(" in it (a profile such as C:\Users\R&D) would split or
// change it: on Windows the shell's own start (ShellExecuteExW) is asked for the program's
// process, which is what is returned and waited for; on Linux Wine's `start /wait /unix
// <program>` (through `wine`, else `wine64`), which does the same inside Wine and lasts until
// the program ends. Fails with "no such file" when neither is found. Through Wine it runs with
// WINEPREFIX set to `wine_prefix` when given.
std::expected<ChildProcess, std::error_code> start_elevated_and_wait(
    const std::filesystem::path& program,
    const std::optional<std::filesystem::path>& wine_prefix = std::nullopt);

}  // namespace zenthor::platform

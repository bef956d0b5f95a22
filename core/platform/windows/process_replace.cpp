#include "core/platform/process_replace.hpp"

#include <windows.h>

#include "core/platform/process_info.hpp"
#include "core/platform/windows/process_start.hpp"
#include "core/platform/windows/wide_text.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {

std::optional<std::filesystem::path> sibling_program(std::string_view name) {
  auto self = executable_path();
  if (!self) return std::nullopt;
  return self->parent_path() / (utf8_to_wide_lenient(name) + L".exe");
}

namespace {

// A job that ends its processes when its last handle closes: with this process's end, however it
// comes (a kill included), the program standing in for it ends too instead of running on alone.
HANDLE job_ending_with_this_process() {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    ::CloseHandle(job);
    return nullptr;
  }
  return job;
}

}  // namespace

// Windows cannot replace a process image: the program runs as this process's child with the
// same standard streams and environment, and this process ends with its exit code.
std::error_code replace_process(const std::filesystem::path& program,
                                const std::vector<std::string>& args) {
  auto started = start_windows_process(program, wide_args(args), std::nullopt, 0);
  if (!started) return started.error();
  // Without a job the child still runs; it only outlives a killed parent.
  if (HANDLE job = job_ending_with_this_process())
    ::AssignProcessToJobObject(job, started->process);
  ::WaitForSingleObject(started->process, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(started->process, &code);
  ::ExitProcess(code);
}

}  // namespace zenthor::platform

#pragma once

// Which announced launcher builds this launcher can run: the running launcher is never
// replaced by a program it cannot start.

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/foundation/error.hpp"
#include "core/platform/held_file.hpp"

namespace zenthor {

struct SelfUpdatePolicy {
  // Whether a build whose file is named `file_name` could be of this launcher's kind at all;
  // a build that is not is never offered.
  std::function<bool(std::string_view file_name)> offers;
  // Checks a downloaded build before it counts as ready (and makes it runnable); the error
  // says why it cannot replace this launcher.
  std::function<Status(const std::filesystem::path& downloaded)> accepts;
  // Where a build is downloaded to (launcher_update_folder).
  std::function<Result<std::filesystem::path>()> update_folder;
  // Swaps the build in, checked again against what the file list gave, and ends this process
  // (apply_update); returns only its error.
  std::function<Error(const std::filesystem::path& downloaded,
                      const platform::ExpectedFile& expected)>
      apply;
};

// This build's own policy, with the real folder and swap: a build is offered and accepted only
// as a program of this system's kind (platform/program_kind.hpp), made runnable.
SelfUpdatePolicy native_self_update_policy();

}  // namespace zenthor

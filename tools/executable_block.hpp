#pragma once

// The `launcher` and `cod4x` blocks of a file list, described from the program file itself: a
// host names the file, its version and where players download it; the size and digest are the
// file's own, so they cannot drift from what is uploaded.

#include <cstdint>
#include <string>

#include "core/foundation/error.hpp"

namespace zenthor::cli {

struct ExecutableFile {
  std::uint64_t size = 0;
  std::string sha256;
};

// Reads `file` (UTF-8 path) once for its size and SHA-256, and checks `url` by the rules of a
// launcher or installer download in a list that is public or not. Errors carry "--{option}-url
// {url}" or "--{option}-file {file}" as their context, `option` being "launcher" or "cod4x".
Result<ExecutableFile> describe_executable(const std::string& option, const std::string& file,
                                           const std::string& url, bool is_public);

}  // namespace zenthor::cli

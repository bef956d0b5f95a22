#pragma once

// A downloaded program checked again right before it is used, and kept as it was checked: the
// CoD4x installer until it has ended, a launcher build until it has taken the running
// launcher's place. It may have been verified days earlier; what counts is what runs. The file
// is opened once, never through a link, and its size and SHA-256 are read through that handle:
//   Windows  the handle lets others read and run the file but not write to it, nor (for a build
//            that is to be moved) delete or rename it.
//   Linux    there is no such lock, and Wine starts a program by its path: the file and its
//            folder must be the user's own and writable by no one else, and the folder is made
//            owner-only (0700), so only the user can change what the path names meanwhile.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/platform/file_handle.hpp"

namespace zenthor::platform {

// What a downloaded file must be: its size and its SHA-256 as hexadecimal text (either case).
struct ExpectedFile {
  std::uint64_t size = 0;
  std::string sha256;
};

enum class HeldFor {
  Running,  // the program is started by its path while held
  Moving,   // the file is also renamed through the handle (rename_to)
};

class HeldFile {
 public:
  // Errors: the system's; link_refused() or not_regular_file() for what is not a plain file;
  // not_private() for a file or folder someone else may change; file_changed() when the size or
  // digest differs.
  static std::expected<HeldFile, std::error_code> open_verified(const std::filesystem::path& path,
                                                                const ExpectedFile& expected,
                                                                HeldFor use);

  const std::filesystem::path& path() const { return path_; }

  // Gives the held file the name `target` (replacing a file there) without letting it go: on
  // Windows through the handle itself (needs HeldFor::Moving), so the file that moves is the one
  // that was checked. path() is then `target`.
  std::error_code rename_to(const std::filesystem::path& target);

 private:
  HeldFile(std::filesystem::path path, FileHandle file)
      : path_(std::move(path)), file_(std::move(file)) {}

  std::filesystem::path path_;
  FileHandle file_;
};

// "the file is not the one that was downloaded and verified (its size or SHA-256 differs)"
std::error_code file_changed();
// "the file or its folder may be changed by another user"
std::error_code not_private();

}  // namespace zenthor::platform

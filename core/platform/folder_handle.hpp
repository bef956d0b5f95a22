#pragma once

// An open folder, and the files and folders in it reached by name without ever following a
// link. Writing into a user's folder goes through these handles: a link planted at any name
// is refused (link_refused()), never followed, and a rename stays inside the folders that were
// opened and checked. Move-only; closed when dropped.

#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "core/platform/file_handle.hpp"
#include "core/platform/file_status.hpp"

namespace zenthor::platform {

struct NativeFolder;  // defined by the platform implementation

enum class FileOpen {
  Read,              // an existing file, read only
  Truncate,          // read and write; created when missing, emptied otherwise
  Append,            // read and write; created when missing, written after the bytes already there
  CreateNew,         // read and write; fails with file_exists when anything has the name
  CreateNewPrivate,  // as CreateNew, readable and writable by the owner only (a secret key);
                     // on Windows with an access list of its own, nothing inherited
  Update,  // read and write; created when missing, kept as it is otherwise (writes at offsets)
};

class FolderHandle {
 public:
  // Opens `folder`. Its ancestors are taken as they are; a link at `folder` itself is refused.
  static std::expected<FolderHandle, std::error_code> open(const std::filesystem::path& folder);
  // Opens `folder` following a link at it too: for the folder of a file named by a whole path,
  // which the player may keep anywhere through a link of their own.
  static std::expected<FolderHandle, std::error_code> open_following(
      const std::filesystem::path& folder);

  explicit FolderHandle(std::unique_ptr<NativeFolder> native);
  FolderHandle(FolderHandle&& other) noexcept;
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle();

  // The folder `name` inside this one; created (mode 0755) when missing and `create` is set.
  std::expected<FolderHandle, std::error_code> open_folder(std::string_view name,
                                                           bool create) const;

  // Metadata of `name` itself (Link for a link), read without following it.
  std::expected<FileStatus, std::error_code> status_of(std::string_view name) const;

  // Opens the regular file `name`. A link is refused with link_refused(), anything but a
  // regular file with not_regular_file(); neither is ever waited on.
  std::expected<FileHandle, std::error_code> open_file(std::string_view name, FileOpen mode) const;

  // Removes the entry `name` that is not a folder; a link is removed itself, never its target.
  std::error_code remove_file(std::string_view name) const;

  // Renames `from` in this folder to `to` in `target` (which may be this folder), replacing a
  // file there. Neither name is followed if it is a link.
  std::error_code rename(std::string_view from, const FolderHandle& target,
                         std::string_view to) const;

  // Whether `name` here is, itself, the open `file` (not a link to it, not a replacement).
  std::expected<bool, std::error_code> holds(std::string_view name, const FileHandle& file) const;

  // Whether both handles are the same folder.
  bool same_folder(const FolderHandle& other) const;

  NativeFolder& native() const { return *native_; }

 private:
  std::unique_ptr<NativeFolder> native_;
};

}  // namespace zenthor::platform

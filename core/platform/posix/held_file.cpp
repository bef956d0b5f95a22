#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

#include "core/platform/handle_errors.hpp"
#include "core/platform/held_file_native.hpp"
#include "core/platform/posix/native_handles.hpp"

namespace zenthor::platform {

namespace {

// Only this user may write it: its owner, and no write bit for the group or others.
bool writable_by_this_user_only(const struct stat& st) {
  return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::expected<FileHandle, std::error_code> open_for_holding(const std::filesystem::path& path,
                                                            HeldFor) {
  const std::filesystem::path folder_path =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const NativeDescriptor folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd < 0) return std::unexpected(errno_code());
  struct stat folder_st {};
  if (::fstat(folder.fd, &folder_st) != 0) return std::unexpected(errno_code());
  if (folder_st.st_uid != ::geteuid()) return std::unexpected(not_private());
  // From here on only this user can add, remove or rename what the folder holds. A folder
  // that cannot be changed (a read-only mount) is enough when no one else could write it.
  if ((folder_st.st_mode & 07777) != 0700 && ::fchmod(folder.fd, 0700) != 0 &&
      (folder_st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::unexpected(errno_code());
  }
  // Non-blocking, so that a pipe planted at the name is never waited on; refused below.
  const int fd =
      ::openat(folder.fd, path.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) return std::unexpected(link_refused());
    return std::unexpected(errno_code());
  }
  auto native = std::make_unique<NativeFile>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(errno_code());
  if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular_file());
  // Someone else able to write the file could change it after the check, through the same
  // file the path names.
  if (!writable_by_this_user_only(st)) return std::unexpected(not_private());
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return FileHandle(std::move(native));
}

std::error_code rename_held(FileHandle&, const std::filesystem::path& from,
                            const std::filesystem::path& target) {
  // The folder is owner-only since the open: the name still holds the checked file.
  if (::rename(from.c_str(), target.c_str()) != 0) return errno_code();
  return {};
}

}  // namespace zenthor::platform

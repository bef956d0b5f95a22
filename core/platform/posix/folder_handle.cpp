/*
 * Implements FolderHandle over a directory descriptor, resolving each name against it with the *at
 * calls rather than looking up a path again. Folders are opened without following a link at the
 * last name. Files are never opened through a link and never wait on a pipe. An open that fails
 * where a link sits is reported as link_refused. Handles can also tell, by device and inode,
 * whether a name still holds an open file and whether two handles are the same folder.
 */
#include "core/platform/folder_handle.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/platform/handle_errors.hpp"
#include "core/platform/posix/native_handles.hpp"

namespace zenthor::platform {
namespace {

// O_NOFOLLOW acts only on the last name, and O_DIRECTORY makes a file at that name fail.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Retries opens cut short by a signal; mode matters only when O_CREAT creates the file.
int open_retrying(int dir, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(dir, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// After a failed open: a link at the name is reported as such, whatever the open said (ELOOP,
// ENOTDIR, EEXIST depending on the flags).
std::error_code explain_failure(int dir, const char* name) {
  // errno is taken before fstatat, which can overwrite it.
  std::error_code failure = errno_code();
  struct stat st;
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    return link_refused();
  }
  return failure;
}

std::expected<FolderHandle, std::error_code> open_folder_at(int dir, const char* name) {
  int fd = open_retrying(dir, name, kFolderFlags);
  if (fd < 0) return std::unexpected(explain_failure(dir, name));
  return FolderHandle(std::make_unique<NativeFolder>(fd));
}

// Every writing mode opens read-write, so the handle can also read back what it wrote.
int flags_for(FileOpen mode) {
  // Never through a link, never waiting on a pipe: O_NONBLOCK is dropped once the file is
  // known to be regular.
  int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  switch (mode) {
    case FileOpen::Read:
      return flags | O_RDONLY;
    case FileOpen::Truncate:
      return flags | O_RDWR | O_CREAT | O_TRUNC;
    case FileOpen::Append:
      return flags | O_RDWR | O_CREAT | O_APPEND;
    case FileOpen::CreateNew:
    case FileOpen::CreateNewPrivate:
      return flags | O_RDWR | O_CREAT | O_EXCL;
    case FileOpen::Update:
      return flags | O_RDWR | O_CREAT;
  }
  return flags | O_RDONLY;
}

}  // namespace

std::expected<FolderHandle, std::error_code> FolderHandle::open(
    const std::filesystem::path& folder) {
  // A relative path is taken from the working directory, and a link as the last name is refused.
  return open_folder_at(AT_FDCWD, folder.c_str());
}

std::expected<FolderHandle, std::error_code> FolderHandle::open_following(
    const std::filesystem::path& folder) {
  // "folder/." is never a link itself, so nothing is refused there.
  return open_folder_at(AT_FDCWD, (folder / ".").c_str());
}

FolderHandle::FolderHandle(std::unique_ptr<NativeFolder> native) : native_(std::move(native)) {}
FolderHandle::FolderHandle(FolderHandle&& other) noexcept = default;
FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept = default;
FolderHandle::~FolderHandle() = default;

std::expected<FolderHandle, std::error_code> FolderHandle::open_folder(std::string_view name,
                                                                       bool create) const {
  const std::string piece(name);
  auto opened = open_folder_at(native_->fd, piece.c_str());
  // Only a missing folder is created; any other failure, a link at the name among them, is
  // returned as it is.
  if (opened || !create || opened.error() != std::errc::no_such_file_or_directory) return opened;
  // Another writer may create it at the same moment; that is fine.
  if (::mkdirat(native_->fd, piece.c_str(), 0755) != 0 && errno != EEXIST) {
    return std::unexpected(errno_code());
  }
  // Opened by name again after mkdirat, with the same link check applied to whatever is now there.
  return open_folder_at(native_->fd, piece.c_str());
}

std::expected<FileStatus, std::error_code> FolderHandle::status_of(std::string_view name) const {
  const std::string piece(name);
  struct stat st;
  if (::fstatat(native_->fd, piece.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(errno_code());
  }
  return status_from_stat(st);
}

std::expected<FileHandle, std::error_code> FolderHandle::open_file(std::string_view name,
                                                                   FileOpen mode) const {
  const std::string piece(name);
  // Looked at first, so that a device is never opened at all; the open re-checks.
  struct stat st;
  // A name that does not exist yet skips these checks and is created, or fails, at the open.
  if (::fstatat(native_->fd, piece.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return std::unexpected(link_refused());
    if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular_file());
  }
  int fd = open_retrying(native_->fd, piece.c_str(), flags_for(mode),
                         mode == FileOpen::CreateNewPrivate ? 0600 : 0644);
  if (fd < 0) {
    std::error_code failure = explain_failure(native_->fd, piece.c_str());
    // ENXIO, which comes from a special file with nothing behind it, is reported as not a regular
    // file.
    if (failure == std::errc::no_such_device_or_address) return std::unexpected(not_regular_file());
    return std::unexpected(failure);
  }
  auto native = std::make_unique<NativeFile>(fd);
  // The check is repeated on the open descriptor, since the name may have changed between fstatat
  // and the open.
  if (::fstat(fd, &st) != 0) return std::unexpected(errno_code());
  if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular_file());
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return FileHandle(std::move(native));
}

std::error_code FolderHandle::remove_file(std::string_view name) const {
  const std::string piece(name);
  // With flags 0 a folder at the name is not removed, and the call fails.
  if (::unlinkat(native_->fd, piece.c_str(), 0) != 0) return errno_code();
  return {};
}

std::error_code FolderHandle::rename(std::string_view from, const FolderHandle& target,
                                     std::string_view to) const {
  const std::string source(from);
  const std::string destination(to);
  // Each name resolves against its own handle, so the move can cross folders; as with rename, an
  // existing file at the destination is replaced.
  if (::renameat(native_->fd, source.c_str(), target.native_->fd, destination.c_str()) != 0) {
    return errno_code();
  }
  return {};
}

std::expected<bool, std::error_code> FolderHandle::holds(std::string_view name,
                                                         const FileHandle& file) const {
  const std::string piece(name);
  struct stat named;
  if (::fstatat(native_->fd, piece.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(errno_code());
  }
  struct stat open;
  if (::fstat(file.native().fd, &open) != 0) return std::unexpected(errno_code());
  // Matching device and inode mean the name still refers to the very file held open; a link at the
  // name is compared as itself, not as its target.
  return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool FolderHandle::same_folder(const FolderHandle& other) const {
  struct stat mine;
  struct stat theirs;
  // If either fstat fails, the answer is false rather than an error.
  if (::fstat(native_->fd, &mine) != 0 || ::fstat(other.native_->fd, &theirs) != 0) return false;
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

}  // namespace zenthor::platform

/*
 * Gives the POSIX handle types one owner of a descriptor that closes it on destruction and cannot
 * be copied. It also gives errno as a generic error code.
 */
#pragma once

// The POSIX side of FileHandle, FolderHandle and UdpSocket: an owned descriptor.

#include <unistd.h>

#include <system_error>

#include <sys/stat.h>

#include "core/platform/file_status.hpp"

namespace zenthor::platform {

struct NativeDescriptor {
  explicit NativeDescriptor(int descriptor) : fd(descriptor) {}
  NativeDescriptor(const NativeDescriptor&) = delete;
  NativeDescriptor& operator=(const NativeDescriptor&) = delete;
  ~NativeDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  // -1 means nothing is owned; the destructor closes only a non-negative descriptor, so a failed
  // open can be stored and dropped as it is.
  int fd = -1;
};

struct NativeFile : NativeDescriptor {
  using NativeDescriptor::NativeDescriptor;
};
struct NativeFolder : NativeDescriptor {
  using NativeDescriptor::NativeDescriptor;
};
struct NativeSocket : NativeDescriptor {
  using NativeDescriptor::NativeDescriptor;
};

inline std::error_code errno_code() { return {errno, std::generic_category()}; }

FileStatus status_from_stat(const struct stat& st);

}  // namespace zenthor::platform

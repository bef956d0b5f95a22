#include "core/platform/file_reader.hpp"

#include <fcntl.h>

#include "core/platform/posix/native_handles.hpp"

namespace zenthor::platform {

std::expected<FileReader, std::error_code> FileReader::open(const std::filesystem::path& path) {
  auto file = FileHandle::open_for_reading(path);
  if (!file) return std::unexpected(file.error());
  // Whole files are read front to back: let the kernel read ahead generously.
  ::posix_fadvise(file->native().fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return FileReader(std::move(*file));
}

}  // namespace zenthor::platform

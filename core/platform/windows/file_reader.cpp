/*
 * Opens the file through FileHandle::open_for_reading, so folders, pipes and devices are refused,
 * and passes any error on.
 */
#include "core/platform/file_reader.hpp"

namespace zenthor::platform {

std::expected<FileReader, std::error_code> FileReader::open(const std::filesystem::path& path) {
  auto file = FileHandle::open_for_reading(path);
  if (!file) return std::unexpected(file.error());
  return FileReader(std::move(*file));
}

}  // namespace zenthor::platform

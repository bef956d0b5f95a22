/*
 * Reads exactly the first count bytes of a file through FileReader, looping because one read may
 * return fewer bytes than asked.
 */
#include "core/platform/file_head.hpp"

#include <cstddef>
#include <span>

#include "core/platform/file_reader.hpp"

namespace zenthor::platform {

std::optional<std::string> file_head(const std::filesystem::path& path, std::size_t count) {
  auto reader = FileReader::open(path);
  if (!reader) return std::nullopt;
  std::string head(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    auto read = reader->read(std::as_writable_bytes(std::span(head).subspan(filled)));
    // A zero read means the file is shorter than count; count 0 returns an empty string.
    if (!read || *read == 0) return std::nullopt;
    filled += *read;
  }
  return head;
}

}  // namespace zenthor::platform

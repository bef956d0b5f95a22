// Reading a whole file through the platform's own handles: the same on every system.

#include <span>

#include "core/platform/file_handle.hpp"
#include "core/platform/files.hpp"

namespace zenthor::platform {

std::error_code read_whole_file(const std::filesystem::path& path, std::string& out) {
  out.clear();
  // Refuses a pipe or device rather than waiting on it.
  auto file = FileHandle::open_for_reading(path);
  if (!file) return file.error();
  // Read straight into a string of the file's size (plus room to see the end), neither through
  // a bounce buffer into a growing string nor zero-filled first: the megabyte file lists and
  // hash caches are read on every check. The string keeps 64 bytes spare after the text, which
  // lets the JSON parser, which reads in wide blocks, parse it where it lies instead of a copy.
  std::size_t room = 1 + 64;
  if (auto status = file->status()) room += static_cast<std::size_t>(status->size);
  std::error_code error;
  bool at_end = false;
  while (!at_end && !error) {
    const std::size_t filled = out.size();
    out.resize_and_overwrite(filled + room, [&](char* data, std::size_t size) {
      std::size_t end = filled;
      while (end < size) {
        auto got = file->read(std::as_writable_bytes(std::span(data + end, size - end)));
        if (!got) {
          error = got.error();
          break;
        }
        if (*got == 0) {
          at_end = true;
          break;
        }
        end += *got;
      }
      return end;
    });
    room = out.size();  // a file that grew while it was read: double and read on
  }
  if (error) out.clear();
  return error;
}

}  // namespace zenthor::platform

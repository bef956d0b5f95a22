#include "core/platform/files.hpp"

#include <windows.h>

#include <mutex>
#include <span>

#include "core/platform/file_handle.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/windows/native_handles.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {
namespace {

// The file `path` names, opened through its folder so that a link at the name is refused.
std::expected<FileHandle, std::error_code> open_in_folder(const std::filesystem::path& path,
                                                          FileOpen mode) {
  const std::filesystem::path parent =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(L".");
  // The folder is taken as named (a link to it included); only the file's own name is never
  // followed.
  auto folder = open_folder_following(parent);
  if (!folder) return std::unexpected(folder.error());
  return folder->open_file(path_to_utf8(path.filename()), mode);
}

}  // namespace

std::error_code write_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  auto file = open_in_folder(path, FileOpen::Truncate);
  if (!file) return file.error();
  if (auto error = file->write_all(bytes)) return error;
  return file->sync();
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!::MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return last_win32_error();
  }
  return {};
}

std::error_code append_whole(const std::filesystem::path& path, std::string_view bytes) {
  // Opened to append only: Windows writes each call at the end of the file as one step, so
  // lines from several writers never interleave. Wine finds the end and writes in two steps, so
  // the threads of this process also take turns.
  static std::mutex one_append_at_a_time;
  auto file = open_in_folder(path, FileOpen::Append);
  if (!file) return file.error();
  const std::lock_guard turn(one_append_at_a_time);
  return file->write_all(bytes);
}

std::error_code read_whole_file(const std::filesystem::path& path, std::string& out) {
  out.clear();
  auto file = FileHandle::open_for_reading(path);
  if (!file) return file.error();
  // Read straight into a string of the file's size (plus room to see the end).
  std::size_t room = 1;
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

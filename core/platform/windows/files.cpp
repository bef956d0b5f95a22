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
  auto folder = FolderHandle::open_following(parent);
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

}  // namespace zenthor::platform

#include "core/foundation/file_io.hpp"

#include <array>
#include <cstddef>
#include <cstring>
#include <random>

#include <fmt/core.h>

#include "core/platform/file_handle.hpp"
#include "core/platform/files.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/platform/handle_errors.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace fs = std::filesystem;

fs::path temporary_sibling(const fs::path& path) {
  fs::path tmp = path;
  tmp.replace_extension("tmp");
  return tmp;
}

namespace {

// The folder of `path`, taken as the user named it (a folder kept elsewhere through a link of
// their own still works); what is inside it is then reached only through the handle.
std::expected<platform::FolderHandle, std::error_code> open_parent(const fs::path& path) {
  const fs::path named = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code resolve_error;
  fs::path resolved = fs::weakly_canonical(named, resolve_error);
  return platform::FolderHandle::open(resolve_error ? named : resolved);
}

Status write_through_sibling(const fs::path& path, std::string_view bytes,
                             platform::FileOpen create) {
  const fs::path tmp = temporary_sibling(path);
  // Everything happens inside the one folder handle: a link planted at the temporary name or at
  // the target is never written through.
  auto folder = open_parent(path);
  if (!folder)
    return fail(Error::system(folder.error()).context("write " + platform::path_to_utf8(tmp)));
  const std::string tmp_name = platform::path_to_utf8(tmp.filename());
  // A temporary file (or link) left by a failed run goes first; the new one is created
  // exclusively, so it can be nothing but this write's own file.
  if (auto removed = folder->remove_file(tmp_name);
      removed && removed != std::errc::no_such_file_or_directory) {
    return fail(Error::system(removed).context("write " + platform::path_to_utf8(tmp)));
  }
  auto file = folder->open_file(tmp_name, create);
  if (!file)
    return fail(Error::system(file.error()).context("write " + platform::path_to_utf8(tmp)));
  std::error_code written = file->write_all(bytes);
  if (!written) written = file->sync();
  if (written) {
    folder->remove_file(tmp_name);
    return fail(Error::system(written).context("write " + platform::path_to_utf8(tmp)));
  }
  if (auto ec = folder->rename(tmp_name, *folder, platform::path_to_utf8(path.filename()))) {
    return fail(Error::system(ec).context("rename to " + platform::path_to_utf8(path)));
  }
  return {};
}

// Writes and flushes `bytes` into a file just created; on failure the file goes again.
std::error_code fill_new_file(const platform::FolderHandle& folder, const std::string& name,
                              platform::FileHandle& file, std::string_view bytes) {
  std::error_code written = file.write_all(bytes);
  if (!written) written = file.sync();
  if (written) folder.remove_file(name);
  return written;
}

}  // namespace

Status write_atomic_own_temporary(const fs::path& path, std::string_view bytes) {
  const std::string shown = platform::path_to_utf8(path);
  auto folder = open_parent(path);
  if (!folder) return fail(Error::system(folder.error()).context("write " + shown));
  const std::string name = platform::path_to_utf8(path.filename());
  std::random_device random;
  // A name already taken is someone else's file: another name is tried, that one is left alone.
  for (int attempt = 0;; ++attempt) {
    const std::string tmp_name =
        fmt::format(".{}.{:08x}{:08x}.tmp", name, std::uint32_t{random()}, std::uint32_t{random()});
    const std::string tmp_shown = platform::path_to_utf8(path.parent_path() / tmp_name);
    auto file = folder->open_file(tmp_name, platform::FileOpen::CreateNew);
    if (!file) {
      if (file.error() == std::errc::file_exists && attempt < 16) continue;
      return fail(Error::system(file.error()).context("write " + tmp_shown));
    }
    if (auto ec = fill_new_file(*folder, tmp_name, *file, bytes)) {
      return fail(Error::system(ec).context("write " + tmp_shown));
    }
    if (auto ec = folder->rename(tmp_name, *folder, name)) {
      folder->remove_file(tmp_name);
      return fail(Error::system(ec).context("rename to " + shown));
    }
    return {};
  }
}

Status create_private_file(const fs::path& path, std::string_view bytes) {
  const std::string shown = platform::path_to_utf8(path);
  auto folder = open_parent(path);
  if (!folder) return fail(Error::system(folder.error()).context("write " + shown));
  const std::string name = platform::path_to_utf8(path.filename());
  auto file = folder->open_file(name, platform::FileOpen::CreateNewPrivate);
  if (!file) {
    // Anything at the name, a link or a pipe too, is something this write must not replace.
    if (file.error() == std::errc::file_exists || platform::is_link_refused(file.error()) ||
        platform::is_not_regular_file(file.error())) {
      return fail(shown + " already exists");
    }
    return fail(Error::system(file.error()).context("write " + shown));
  }
  if (auto ec = fill_new_file(*folder, name, *file, bytes)) {
    return fail(Error::system(ec).context("write " + shown));
  }
  return {};
}

Status write_atomic(const fs::path& path, std::string_view bytes) {
  return write_through_sibling(path, bytes, platform::FileOpen::CreateNew);
}

Status write_atomic_private(const fs::path& path, std::string_view bytes) {
  return write_through_sibling(path, bytes, platform::FileOpen::CreateNewPrivate);
}

Result<std::string> read_file(const fs::path& path) {
  std::string bytes;
  if (auto ec = platform::read_whole_file(path, bytes)) {
    return fail(Error::system(ec).context("read " + platform::path_to_utf8(path)));
  }
  return bytes;
}

bool file_holds(const fs::path& path, std::string_view bytes) {
  auto file = platform::FileHandle::open_for_reading(path);
  if (!file) return false;
  if (auto status = file->status(); !status || status->size != bytes.size()) return false;
  std::array<std::byte, 64 * 1024> block;
  std::size_t at = 0;
  while (true) {
    auto got = file->read(block);
    if (!got) return false;
    if (*got == 0) return at == bytes.size();
    if (*got > bytes.size() - at || std::memcmp(block.data(), bytes.data() + at, *got) != 0) {
      return false;
    }
    at += *got;
  }
}

Status create_folders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(Error::system(ec).context("create " + platform::path_to_utf8(folder)));
  return {};
}

}  // namespace zenthor

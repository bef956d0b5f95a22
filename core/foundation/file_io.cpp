#include "core/foundation/file_io.hpp"

#include <array>
#include <cstddef>
#include <cstring>

#include "core/platform/file_handle.hpp"
#include "core/platform/files.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace fs = std::filesystem;

fs::path temporary_sibling(const fs::path& path) {
  fs::path tmp = path;
  tmp.replace_extension("tmp");
  return tmp;
}

namespace {

Status write_through_sibling(const fs::path& path, std::string_view bytes,
                             platform::FileOpen create) {
  const fs::path tmp = temporary_sibling(path);
  // Everything happens inside the one folder handle: a link planted at the temporary name or at
  // the target is never written through. The folder itself is taken as the player named it
  // (a data folder kept elsewhere through a link of their own still works).
  const fs::path named = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code resolve_error;
  fs::path resolved = fs::weakly_canonical(named, resolve_error);
  auto folder = platform::FolderHandle::open(resolve_error ? named : resolved);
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

}  // namespace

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

#include "core/foundation/file_io.hpp"

#include "core/platform/files.hpp"

namespace zenthor {

namespace fs = std::filesystem;

fs::path temporary_sibling(const fs::path& path) {
  fs::path tmp = path;
  tmp.replace_extension("tmp");
  return tmp;
}

Status write_atomic(const fs::path& path, std::string_view bytes) {
  fs::path tmp = temporary_sibling(path);
  if (auto ec = platform::write_file_durably(tmp, bytes)) {
    return fail(Error::system(ec).context("write " + tmp.string()));
  }
  if (auto ec = platform::replace_file(tmp, path)) {
    return fail(Error::system(ec).context("rename to " + path.string()));
  }
  return {};
}

Result<std::string> read_file(const fs::path& path) {
  std::string bytes;
  if (auto ec = platform::read_whole_file(path, bytes)) {
    return fail(Error::system(ec).context("read " + path.string()));
  }
  return bytes;
}

Status create_folders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(Error::system(ec).context("create " + folder.string()));
  return {};
}

}  // namespace zenthor

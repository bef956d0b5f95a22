#include "core/sync/local_paths.hpp"

#include <vector>

#include "core/platform/links.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

// Calls `visit` with each "/"-separated piece in order; empty pieces are skipped.
template <typename Visit>
void for_each_piece(std::string_view relative, Visit visit) {
  for (;;) {
    std::size_t cut = relative.find('/');
    std::string_view piece = relative.substr(0, cut);
    if (!piece.empty()) visit(piece);
    if (cut == std::string_view::npos) break;
    relative.remove_prefix(cut + 1);
  }
}

// A path cut at its last "/": the folder before it ("" without one) and the name after it.
struct FolderAndName {
  std::string_view folder;
  std::string_view name;
};
FolderAndName cut_at_last_slash(std::string_view relative) {
  const std::size_t cut = relative.rfind('/');
  if (cut == std::string_view::npos) return {"", relative};
  return {relative.substr(0, cut), relative.substr(cut + 1)};
}

Status inspect(const fs::path& path) {
  auto state = platform::link_state(path);
  if (!state)
    return fail(Error::system(state.error()).context("inspect " + platform::path_to_utf8(path)));
  if (*state == platform::LinkState::Link) {
    return fail("download destination contains a link: " + platform::path_to_utf8(path));
  }
  return {};
}

}  // namespace

fs::path join_relative(const fs::path& base, std::string_view relative) {
  // Without empty pieces the whole text is one append: a check joins every listed path, and
  // each piece appended on its own costs a parse of the path built so far.
  if (!relative.empty() && !relative.starts_with('/') && !relative.ends_with('/') &&
      relative.find("//") == std::string_view::npos) {
    fs::path tail = platform::path_from_utf8(relative);
    return base / tail.make_preferred();
  }
  fs::path path = base;
  for_each_piece(relative,
                 [&](std::string_view piece) { path /= platform::path_from_utf8(piece); });
  return path;
}

Status check_destination(const fs::path& base, std::string_view relative) {
  // The base itself, then base/first, base/first/second, ... up to the whole path. Parts that do
  // not exist yet are still inspected: each one is looked at on its own.
  std::vector<fs::path> chain{base};
  for_each_piece(relative, [&](std::string_view piece) {
    chain.push_back(chain.back() / platform::path_from_utf8(piece));
  });

  for (const fs::path& path : chain) {
    if (auto checked = inspect(path); !checked) return checked;
  }
  return {};
}

FolderLinkGuard::FolderLinkGuard(fs::path base) : base_(std::move(base)) {}
FolderLinkGuard::~FolderLinkGuard() = default;

Status FolderLinkGuard::check_folders(std::string_view relative) {
  // Lists keep a folder's files together: the folder just found clear needs no second look.
  const std::string_view folder_of_file = cut_at_last_slash(relative).folder;
  if (last_clear_ == folder_of_file) return {};

  std::vector<std::string_view> pieces;
  for_each_piece(relative, [&](std::string_view piece) { pieces.push_back(piece); });
  if (!pieces.empty()) pieces.pop_back();  // the file itself

  std::string folder;  // "", "mods", "mods/zenthor", ...
  for (std::size_t i = 0;; ++i) {
    if (!clear_.contains(folder)) {
      if (auto checked = inspect(join_relative(base_, folder)); !checked) return checked;
      clear_.insert(folder);
    }
    if (i == pieces.size()) break;
    if (!folder.empty()) folder += '/';
    folder += pieces[i];
  }
  last_clear_ = std::string(folder_of_file);
  return {};
}

std::expected<platform::FileStatus, std::error_code> FolderLinkGuard::file_status(
    std::string_view relative) {
  const auto [folder, name] = cut_at_last_slash(relative);
  // Only a plain name in a plainly written folder goes through a handle; anything else, and a
  // folder that cannot be opened, is looked at by its whole path as before.
  const bool plain_name = !name.empty() && name != "." && name != ".." &&
                          name.find_first_of("\\:") == std::string_view::npos;
  const bool plain_folder = !relative.starts_with('/') && !folder.ends_with('/') &&
                            folder.find("//") == std::string_view::npos;
  if (!plain_name || !plain_folder) return platform::link_status(join_relative(base_, relative));

  if (open_folder_ != folder) {
    open_.reset();
    open_folder_ = std::string(folder);
    if (auto opened = platform::FolderHandle::open(join_relative(base_, folder))) {
      open_ = std::move(*opened);
    }
  }
  if (!open_) return platform::link_status(join_relative(base_, relative));
  return open_->status_of(name);
}

}  // namespace zenthor

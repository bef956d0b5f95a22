/*
 * Splits a file list path into the folders above the file and the file's name, then walks those
 * folders by handle from the root, creating missing ones when asked. The same walk later checks
 * that the names still lead to a folder already held. handle_error and link_error turn failed
 * handle operations into the messages that callers show.
 */
#include "core/sync/destination_folder.hpp"

#include "core/platform/handle_errors.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace fs = std::filesystem;

DestinationFolder::DestinationFolder(fs::path root, std::string_view relative)
    : root_(std::move(root)), folder_(root_) {
  for (;;) {
    // Empty pieces are dropped, so "a//b/c.pk3" and "/a/b/c.pk3" both give the folders a and b and
    // the file c.pk3.
    std::size_t cut = relative.find('/');
    std::string_view piece = relative.substr(0, cut);
    if (!piece.empty()) folders_.emplace_back(piece);
    if (cut == std::string_view::npos) break;
    relative.remove_prefix(cut + 1);
  }
  if (!folders_.empty()) {
    // The last piece is the file name; an empty `relative` gives no pieces and leaves file_name_
    // empty.
    file_name_ = std::move(folders_.back());
    folders_.pop_back();
  }
  for (const std::string& piece : folders_) folder_ /= platform::path_from_utf8(piece);
}

fs::path DestinationFolder::destination() const {
  return folder_ / platform::path_from_utf8(file_name_);
}

fs::path DestinationFolder::partial() const {
  return folder_ / platform::path_from_utf8(partial_name());
}

Result<platform::FolderHandle> DestinationFolder::open(bool create) const {
  fs::path shown = root_;
  const std::string verb = create ? "create " : "open ";
  auto folder = platform::FolderHandle::open(root_);
  if (!folder && create && folder.error() == std::errc::no_such_file_or_directory) {
    // The run's own root and the folders above it are the player's; they are made as named.
    std::error_code ec;
    std::filesystem::create_directories(root_, ec);
    if (ec) return fail(Error::system(ec).context(verb + platform::path_to_utf8(root_)));
    // Reopened after create_directories so that the walk below starts from a handle, not from a
    // path.
    folder = platform::FolderHandle::open(root_);
  }
  if (!folder)
    return fail(handle_error(folder.error(), shown, verb + platform::path_to_utf8(shown)));
  // Each step opens only the next name from the handle above it, and `shown` grows alongside, so a
  // failure at b under root/a reports "open root/a/b".
  for (const std::string& piece : folders_) {
    shown /= platform::path_from_utf8(piece);
    auto next = folder->open_folder(piece, create);
    if (!next) return fail(handle_error(next.error(), shown, verb + platform::path_to_utf8(shown)));
    folder = std::move(next);
  }
  return std::move(*folder);
}

Status DestinationFolder::still_leads_to(const platform::FolderHandle& held) const {
  // A walk that fails passes its own error up, so a link now in the path gives the link message
  // rather than "replaced".
  auto now = open(/*create=*/false);
  if (!now) return fail(std::move(now.error()));
  if (!now->same_folder(held)) {
    return fail(platform::path_to_utf8(folder_) + " was replaced during the download");
  }
  return {};
}

Error link_error(const fs::path& path) {
  return Error("download destination contains a link: " + platform::path_to_utf8(path));
}

Error handle_error(const std::error_code& code, const fs::path& path, std::string context) {
  // A refused link comes first, then a non-regular file, and only then the system error under
  // `context`.
  if (platform::is_link_refused(code)) return link_error(path);
  if (platform::is_not_regular_file(code))
    return Error(platform::path_to_utf8(path) + " is not a regular file");
  return Error::system(code).context(std::move(context));
}

}  // namespace zenthor

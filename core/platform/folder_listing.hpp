#pragma once

// The top level of one folder, each item with its kind as seen without following links.

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zenthor::platform {

enum class ItemKind {
  File,    // a plain file
  Folder,  // a directory
  Link,    // a name-surrogate link (Windows symbolic link or junction; Linux symbolic link)
  Other,   // devices, pipes, sockets
};

// On Windows the names are UTF-16, given here as UTF-8; a name that has no UTF-8 form (a lone
// surrogate) is left out, as nothing could name it again. Only a name-surrogate reparse point
// (symbolic link, junction) is a Link there.
struct FolderItem {
  std::string name;          // UTF-8 when `unicode_name`; otherwise the raw bytes as stored
  bool unicode_name = true;  // false for a name that is not valid Unicode (UTF-8 on Linux)
  ItemKind kind = ItemKind::Other;
};

// Lists `folder` (following a link at `folder` itself), without "." and "..", in no set order.
std::expected<std::vector<FolderItem>, std::error_code> list_folder(
    const std::filesystem::path& folder);

}  // namespace zenthor::platform

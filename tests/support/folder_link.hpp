#pragma once

#include <filesystem>

namespace zenthor::test {

// Makes `link` a symbolic link to the folder `target`, or throws. On Linux a plain symbolic
// link. Under Wine, which accepts CreateSymbolicLinkW but makes nothing, the link is made on the
// Linux side (by Wine starting /bin/ln), where Wine reads it as a reparse point.
void make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link);

// Removes the folder link `link` itself, never the folder it leads to (Wine's own removal would
// empty the target), or throws.
void remove_folder_link(const std::filesystem::path& link);

}  // namespace zenthor::test

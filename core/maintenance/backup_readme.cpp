/*
 * Builds the plain-text note written into a backup folder, filling in the source folder, the
 * number of files found and their total size.
 */
#include "core/maintenance/backup_readme.hpp"

#include <fmt/format.h>

#include "core/platform/path_text.hpp"

namespace zenthor {

std::string backup_readme_text(const std::filesystem::path& game_folder, std::uint64_t files_found,
                               std::uint64_t total_bytes) {
  // The size is shown in decimal gigabytes with two decimals: 1,234,567,890 bytes gives "1.23 GB".
  // The folder path is turned into UTF-8 text so fmt can print it.
  return fmt::format(
      "Call of Duty 4 backup made by the Zenthor launcher.\n"
      "\n"
      "Copied from: {}\n"
      "Files: {}  ({:.2f} GB)\n"
      "\n"
      "This is a plain copy of your own game folder, including the CoD4x client\n"
      "files if they were installed. To play from this copy, open the launcher's\n"
      "Settings, set the Call of Duty 4 folder to this folder, and Save.\n"
      "Keep this folder somewhere Steam will not touch, ideally another drive.\n",
      platform::path_to_utf8(game_folder), files_found, static_cast<double>(total_bytes) / 1e9);
}

}  // namespace zenthor

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zenthor {

inline constexpr const char* kBackupReadmeName = "BACKUP-README.txt";

// The nine lines of BACKUP-README.txt that tell whoever finds the backup what it is.
std::string backup_readme_text(const std::filesystem::path& game_folder, std::uint64_t files_found,
                               std::uint64_t total_bytes);

}  // namespace zenthor

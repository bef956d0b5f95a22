/*
 * Checks owner-only reading with stat alone: the mode's permission bits decide.
 */
#include <fmt/core.h>
#include <sys/stat.h>

#include "tests/tools/owner_only_file.hpp"

namespace zenthor::test {

std::string who_else_can_read(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "cannot stat " + path.string();
  // 0077 keeps the group and other bits; for example, mode 0644 leaves 044, and the text reads
  // "mode 644".
  if ((st.st_mode & 0077) != 0) return fmt::format("mode {:o}", st.st_mode & 0777);
  return {};
}

}  // namespace zenthor::test

/*
 * Makes and removes folder links. On Linux this is done with std::filesystem. Under Wine, Wine
 * runs /bin/ln -s or /bin/rm on the Linux paths from linux_path(). The Windows side may see the
 * change late, so both Wine versions poll GetFileAttributesW every 5 ms for up to 1000 tries
 * before throwing.
 */
#include "tests/support/folder_link.hpp"

#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "tests/support/wine_side.hpp"
#endif

namespace zenthor::test {

namespace fs = std::filesystem;

#ifdef _WIN32
void make_folder_link(const fs::path& target, const fs::path& link) {
  auto from = linux_path(target);
  auto to = linux_path(link);
  if (!from || !to || !run_linux_program("/bin/ln", {"-s", *from, *to})) {
    throw std::runtime_error("folder links need Wine: cannot make " + link.string());
  }
  // Wine may report a Linux child's end before the child has run: look for the link a while.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    // Any existing name is not enough: only a reparse point shows that the Linux link has become
    // visible.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return;
    }
    ::Sleep(5);
  }
  throw std::runtime_error("no folder link made at " + link.string());
}

void remove_folder_link(const fs::path& link) {
  auto path = linux_path(link);
  if (!path || !run_linux_program("/bin/rm", {*path})) {
    throw std::runtime_error("folder links need Wine: cannot remove " + link.string());
  }
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // INVALID_FILE_ATTRIBUTES means the name no longer resolves, so the link is gone.
    if (::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    ::Sleep(5);
  }
  throw std::runtime_error("the folder link stays at " + link.string());
}
#else
void make_folder_link(const fs::path& target, const fs::path& link) {
  fs::create_directory_symlink(target, link);
}

void remove_folder_link(const fs::path& link) {
  // is_symlink does not follow the link, so a real folder at that name throws instead of being
  // removed.
  if (!fs::is_symlink(link) || !fs::remove(link)) {
    throw std::runtime_error("no folder link to remove at " + link.string());
  }
}
#endif

}  // namespace zenthor::test

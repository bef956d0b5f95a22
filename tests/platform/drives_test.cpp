#include "core/platform/drives.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/system.hpp"

namespace zenthor::platform {
namespace {

namespace fs = std::filesystem;

// On Windows a drive is its own root folder, and a Windows path is taken as it is written.
// (The Linux mapping into a Wine prefix is tested with the game folder search.)
TEST(Drives, WindowsDriveIsItsRoot) {
  ZENTHOR_WINDOWS_ONLY("drive letters are the system's own");
  EXPECT_EQ(drive_folder('c'), fs::path(L"c:\\"));
  EXPECT_EQ(drive_folder('1'), std::nullopt);
  EXPECT_EQ(windows_path("C:/Games\\Call of Duty 4"), fs::path(L"C:\\Games\\Call of Duty 4"));
  EXPECT_EQ(windows_path("C:"), fs::path(L"C:\\"));
  EXPECT_EQ(windows_path("relative\\folder"), fs::path(L"relative\\folder"));
}

}  // namespace
}  // namespace zenthor::platform

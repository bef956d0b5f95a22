// Which request paths zenthor-serve turns into files: only names inside its folder, the same on
// both systems. On Windows a drive or a stream in a piece would leave the folder.

#include "tools/served_path.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_profile.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;
using cli::resolve_served_path;
using cli::ServedPathProblem;

TEST(ServedPathTest, DrivesStreamsAndRootsAreRefusedOnEverySystem) {
  TempProfile profile;
  const fs::path root = profile.root() / "server";
  write_file(root / "mods/zenthor/mod.ff", "mod");

  const auto found = resolve_served_path(root, "/mods/zenthor/mod.ff");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, root / "mods" / "zenthor" / "mod.ff");

  for (const std::string request : {
           "/C:/windows/win.ini",      // a drive's root: joined, it replaces the folder
           "/C:windows/win.ini",       // relative to that drive's current folder
           "/Z:/etc/passwd",           // Wine's drive of the Linux root
           "/mods/C:/zenthor/mod.ff",  // a drive further down
           "/mods/zenthor/mod.ff:x",   // a stream of the file
           "/mods/zenthor/mod.ff::$DATA",
           "/\\\\server\\share/a.iwd",  // a network root
           "//server/share/a.iwd",
           "/mods//zenthor/mod.ff",
           "/mods/zenthor/../zenthor/mod.ff",
           "mods/zenthor/mod.ff",
       }) {
    const auto resolved = resolve_served_path(root, request);
    ASSERT_FALSE(resolved) << request << " gave " << resolved->string();
    EXPECT_EQ(resolved.error(), ServedPathProblem::Refused) << request;
  }
}

#ifdef _WIN32
// The fault this guards against, shown with the system's own win.ini: a drive in a piece made
// the path leave the folder and read a file of the system.
TEST(ServedPathTest, WindowsDriveInARequestNeverReachesTheDrive) {
  TempProfile profile;
  const fs::path root = profile.root() / "server";
  fs::create_directories(root);
  ASSERT_TRUE(fs::exists("C:\\windows\\win.ini")) << "the system's own file to aim at";
  EXPECT_TRUE((root / "C:").has_root_name()) << "joining a drive replaces the folder";

  for (const std::string request : {"/C:/windows/win.ini", "/C:windows/win.ini",
                                    "/c:/WINDOWS/win.ini", "/C:/windows/../windows/win.ini"}) {
    const auto resolved = resolve_served_path(root, request);
    ASSERT_FALSE(resolved) << request << " gave " << resolved->string();
    EXPECT_EQ(resolved.error(), ServedPathProblem::Refused) << request;
  }
}
#endif

}  // namespace
}  // namespace zenthor::test

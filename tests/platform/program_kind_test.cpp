/*
 * Checks same_program_kind by writing headers to a temporary file and comparing it with this test
 * program's own executable, taking its first 64 bytes as the base that every changed copy starts
 * from. A second table checks which file names count as programs on the running system.
 */
#include "core/platform/program_kind.hpp"

#include <gtest/gtest.h>

#include "core/platform/process_info.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;

// A build is a program of this system's kind when its header matches this test program's own:
// the program itself, and copies with one header byte changed or of the other system's format.
TEST(ProgramKind, OnlyAProgramOfThisBuildsKindMatches) {
  const auto self = platform::executable_path();
  ASSERT_TRUE(self.has_value());
  const std::string own = test::read_file_text(*self).substr(0, 64);
  auto changed = [&](std::size_t at) {
    std::string bytes = own;
    // XOR with 0x7f always changes the byte, since x ^ 0x7f equals x only when the mask is zero.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x7f);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool same;
  };
  std::vector<Case> cases = {
      {"this build's own header", own, true},
      {"shorter than a header", own.substr(0, 1), false},
      {"an empty file", "", false},
  };
  // Each system breaks its own executable format's header and also offers the other system's
  // format; on Linux the base is an ELF header, where offset 4 is the class byte and 18 starts the
  // machine field.
  if (test::kOnWindows) {
    cases.push_back({"another first byte", changed(0), false});
    cases.push_back({"a Linux program",
                     "\x7f"
                     "ELF" +
                         std::string(60, '\2'),
                     false});
  } else {
    cases.push_back({"another class (32-bit)", changed(4), false});
    cases.push_back({"another machine", changed(18), false});
    cases.push_back({"a Windows program", "MZ" + std::string(62, '\0'), false});
  }
  test::TempDir dir;
  for (const auto& c : cases) {
    // Every case reuses one path, so each write must replace the previous case's bytes before
    // comparing.
    const fs::path file = dir.path() / "launcher";
    test::write_file(file, c.bytes);
    EXPECT_EQ(platform::same_program_kind(file, *self), c.same) << c.name;
  }
}

TEST(ProgramKind, ProgramNamesOfThisSystem) {
  const std::pair<const char*, bool> cases[] = {
      {"zenthor-launcher.exe", test::kOnWindows},
      {"VELMORA Zenthor.EXE", test::kOnWindows},
      {"zenthor-launcher", !test::kOnWindows},
      {"exe", !test::kOnWindows},
  };
  // The table expects a name ending in .exe, in any case, to count only on Windows, and plain
  // names, even "exe" alone, only elsewhere.
  for (const auto& [name, offered] : cases) {
    EXPECT_EQ(platform::is_program_name_of_this_system(name), offered) << name;
  }
}

}  // namespace
}  // namespace zenthor

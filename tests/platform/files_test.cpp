#include "core/platform/files.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#endif

#include "core/platform/handle_errors.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::platform {
namespace {

namespace fs = std::filesystem;
using test::read_file_text;
using test::TempDir;
using test::write_file;

TEST(Files, WriteDurablyCreatesAndTruncates) {
  TempDir dir;
  const fs::path file = dir.path() / "f.bin";
  EXPECT_FALSE(write_file_durably(file, "a longer first content"));
  EXPECT_FALSE(write_file_durably(file, "short"));
  EXPECT_EQ(read_file_text(file), "short");
  EXPECT_EQ(write_file_durably(dir.path() / "no" / "f", "x"),
            std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST(Files, ReplaceFileSwapsInTheNewContent) {
  TempDir dir;
  write_file(dir.path() / "new", "new");
  write_file(dir.path() / "old", "old");
  EXPECT_FALSE(replace_file(dir.path() / "new", dir.path() / "old"));
  EXPECT_EQ(read_file_text(dir.path() / "old"), "new");
  EXPECT_FALSE(fs::exists(dir.path() / "new"));
  EXPECT_TRUE(replace_file(dir.path() / "missing", dir.path() / "old"));
}

TEST(Files, AppendWholeCreatesThenAppends) {
  TempDir dir;
  const fs::path log = dir.path() / "log";
  EXPECT_FALSE(append_whole(log, "1\n"));
  EXPECT_FALSE(append_whole(log, "2\n"));
  EXPECT_EQ(read_file_text(log), "1\n2\n");
  EXPECT_TRUE(append_whole(dir.path() / "no" / "log", "x"));
}

// A link planted at the name is refused and what it points to keeps its bytes.
TEST(Files, AppendWholeRefusesAPlantedLink) {
  ZENTHOR_LINUX_ONLY("Wine cannot make a file symbolic link (it reads one as a file)");
  TempDir dir;
  write_file(dir.path() / "elsewhere", "kept");
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "linked.log");
  EXPECT_TRUE(is_link_refused(append_whole(dir.path() / "linked.log", "x")));
  EXPECT_EQ(read_file_text(dir.path() / "elsewhere"), "kept");
}

// A pipe at a log's name would hold the launcher at its first line: it is refused at once,
// whether anyone reads from it or not, and nothing is written into it.
TEST(Files, AppendWholeRefusesAPipeWithoutWaiting) {
  ZENTHOR_LINUX_ONLY("a named pipe on Windows lives in its own namespace, never in a folder");
#ifndef _WIN32
  TempDir dir;
  const fs::path pipe = dir.path() / "launcher.log";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_TRUE(is_not_regular_file(append_whole(pipe, "no reader\n")));

  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(is_not_regular_file(append_whole(pipe, "a reader\n")));
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
#endif
}

TEST(Files, ReadWholeFile) {
  TempDir dir;
  // Empty, one byte, and sizes around the read's own steps: every byte once, nothing after.
  for (std::size_t size : {0, 1, 4095, 65'536, 70'000, 3'000'001}) {
    std::string bytes(size, 'z');
    for (std::size_t i = 0; i < size; i += 997) bytes[i] = static_cast<char>('a' + i % 26);
    write_file(dir.path() / "f", bytes);
    std::string out = "stale";
    EXPECT_FALSE(read_whole_file(dir.path() / "f", out)) << size;
    EXPECT_EQ(out.size(), size);
    EXPECT_TRUE(out == bytes) << size;
  }
  std::string out;
  // A file whose size says 0 but that has bytes (the kernel's own files) is still read whole.
  if (const fs::path listed_zero = "/proc/self/cmdline"; fs::exists(listed_zero)) {
    std::ifstream stream(listed_zero, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(stream), {}};
    ASSERT_FALSE(expected.empty());
    EXPECT_FALSE(read_whole_file(listed_zero, out));
    EXPECT_EQ(out, expected);
  }
  EXPECT_EQ(read_whole_file(dir.path() / "none", out),
            std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_TRUE(read_whole_file(dir.path(), out)) << "a folder is not a readable file";
}

}  // namespace
}  // namespace zenthor::platform

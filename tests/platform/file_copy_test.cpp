#include "core/platform/file_copy.hpp"

#include <array>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/platform/folder_handle.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::platform {
namespace {

namespace fs = std::filesystem;

// The system copies between the two open files, or says it cannot and the caller copies.
TEST(FileCopy, InKernelCopiesOrSaysItCannot) {
  test::TempDir dir;
  test::write_file(dir.path() / "from", "0123456789");
  auto folder = FolderHandle::open(dir.path());
  ASSERT_TRUE(folder);
  auto from = folder->open_file("from", FileOpen::Read);
  auto to = folder->open_file("to", FileOpen::CreateNew);
  ASSERT_TRUE(from && to);
  auto copied = copy_in_kernel(*from, *to, 4);
  if (!copied) {
    EXPECT_TRUE(is_copy_unsupported(copied.error())) << copied.error().message();
    return;
  }
  EXPECT_EQ(*copied, 4u);
  EXPECT_EQ(test::read_file_text(dir.path() / "to"), "0123");
}

// Times before and after 1970 come back as set (to the 100 ns steps Windows keeps).
TEST(FileCopy, ModificationTimeIsSetOnTheOpenFile) {
  test::TempDir dir;
  auto folder = FolderHandle::open(dir.path());
  ASSERT_TRUE(folder);
  auto file = folder->open_file("stamped", FileOpen::CreateNew);
  ASSERT_TRUE(file);
  struct Time {
    std::int64_t seconds;
    std::uint32_t nanoseconds;
  };
  for (const Time time : {Time{1'700'000'000, 123'456'700}, Time{0, 0}, Time{-86'400, 500}}) {
    ASSERT_FALSE(set_modification_time(*file, time.seconds, time.nanoseconds));
    auto status = file->status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->mtime_seconds, time.seconds);
    EXPECT_EQ(status->mtime_nanoseconds, time.nanoseconds);
  }
}

}  // namespace
}  // namespace zenthor::platform

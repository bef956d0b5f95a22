#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/platform/empty_file.hpp"
#include "core/platform/file_reader.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/platform/folder_lock.hpp"
#include "core/platform/handle_errors.hpp"
#include "core/platform/links.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/folder_link.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::platform {
namespace {

namespace fs = std::filesystem;
using test::read_file_text;
using test::TempDir;
using test::write_file;

LinkState state_of(const fs::path& path) { return link_state(path).value(); }

// Something other than a plain file at the name a file is opened by: a link is refused as a
// link whatever it points to, a pipe or a folder as not a regular file; none is followed or
// waited on, and nothing they point to changes.
struct EntryCase {
  const char* name;
  std::function<void(const fs::path& entry, const fs::path& target)> make;
  bool link;                         // refused as a link, else as not a regular file
  const char* linux_only = nullptr;  // why the case cannot be made on Windows
};

// Wine reads a file symbolic link as a plain file and offers no call that makes a FIFO.
constexpr char kNoFileLink[] = "Wine cannot make a file symbolic link (it reads one as a file)";

void make_fifo([[maybe_unused]] const fs::path& entry) {
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0);
#endif
}
void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

class OpenFileRefuses : public ::testing::TestWithParam<EntryCase> {};

TEST_P(OpenFileRefuses, EveryModeWithoutTouchingTheTarget) {
  if (GetParam().linux_only) ZENTHOR_LINUX_ONLY(GetParam().linux_only);
  TempDir dir;
  const fs::path target = dir.path() / "target";
  write_file(target, "keep me");
  const fs::path entry = dir.path() / "folder" / "entry";
  fs::create_directories(entry.parent_path());
  GetParam().make(entry, target);
  auto folder = FolderHandle::open(entry.parent_path());
  ASSERT_TRUE(folder);

  for (FileOpen mode :
       {FileOpen::Read, FileOpen::Truncate, FileOpen::Append, FileOpen::CreateNew}) {
    auto file = folder->open_file("entry", mode);
    ASSERT_FALSE(file);
    if (GetParam().link) {
      EXPECT_TRUE(is_link_refused(file.error())) << file.error().message();
    } else {
      EXPECT_TRUE(is_not_regular_file(file.error())) << file.error().message();
    }
  }
  EXPECT_EQ(read_file_text(target), "keep me");
}

INSTANTIATE_TEST_SUITE_P(
    Handles, OpenFileRefuses,
    ::testing::Values(
        EntryCase{"LinkToAFile",
                  [](auto& entry, auto& target) { fs::create_symlink(target, entry); }, true,
                  kNoFileLink},
        EntryCase{
            "DanglingLink",
            [](auto& entry, auto& target) { fs::create_symlink(target.string() + "-no", entry); },
            true, kNoFileLink},
        EntryCase{"Pipe", [](auto& entry, auto&) { make_fifo(entry); }, false,
                  "a named pipe on Windows lives in its own namespace, never in a folder"},
        EntryCase{"Folder", [](auto& entry, auto&) { fs::create_directory(entry); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Handles, FolderByNameIsNeverALink) {
  TempDir dir;
  fs::create_directories(dir.path() / "real");
  test::make_folder_link(dir.path() / "real", dir.path() / "linked");
  auto root = FolderHandle::open(dir.path());
  ASSERT_TRUE(root);

  auto linked = root->open_folder("linked", /*create=*/true);
  ASSERT_FALSE(linked);
  EXPECT_TRUE(is_link_refused(linked.error()));
  EXPECT_TRUE(is_link_refused(FolderHandle::open(dir.path() / "linked").error()));

  auto made = root->open_folder("made", /*create=*/true);
  ASSERT_TRUE(made);
  EXPECT_TRUE(fs::is_directory(dir.path() / "made"));
  EXPECT_EQ(root->open_folder("absent", /*create=*/false).error(),
            std::errc::no_such_file_or_directory);
}

TEST(Handles, RenameStaysInsideTheHeldFoldersAndChecksTheFile) {
  TempDir dir;
  fs::create_directories(dir.path() / "a");
  auto folder = FolderHandle::open(dir.path() / "a");
  ASSERT_TRUE(folder);
  auto file = folder->open_file("x.part", FileOpen::Truncate);
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->write_all("bytes"));
  EXPECT_TRUE(folder->holds("x.part", *file).value());

  // The folder moves away and a link takes its name: the handle still means the real folder.
  fs::rename(dir.path() / "a", dir.path() / "moved");
  fs::create_directories(dir.path() / "other");
  test::make_folder_link(dir.path() / "other", dir.path() / "a");
  const std::error_code renamed = folder->rename("x.part", *folder, "x");
  EXPECT_TRUE(fs::is_empty(dir.path() / "other"));
  if (test::kOnWindows && renamed) {
    // Wine looks names in a held folder up by the folder's path when it was opened: once the
    // folder has moved, it refuses them ("Invalid handle") rather than follow it; Windows itself
    // resolves them in the open folder.
    GTEST_SKIP() << "Linux only under Wine: a held folder that moved refuses its names ("
                 << renamed.message() << "), nothing was followed";
  }
  EXPECT_FALSE(renamed);
  EXPECT_EQ(read_file_text(dir.path() / "moved" / "x"), "bytes");

  auto again = FolderHandle::open(dir.path() / "moved");
  ASSERT_TRUE(again);
  EXPECT_TRUE(folder->same_folder(*again));
  EXPECT_TRUE(folder->holds("x", *file).value());  // renamed, still the same file
}

TEST(Handles, ReaderRefusesAPipeWithoutWaiting) {
  ZENTHOR_LINUX_ONLY("a named pipe on Windows lives in its own namespace, never in a folder");
  TempDir dir;
  make_fifo(dir.path() / "pipe");
  auto reader = FileReader::open(dir.path() / "pipe");
  ASSERT_FALSE(reader);
  EXPECT_TRUE(is_not_regular_file(reader.error()));
  EXPECT_EQ(reader.error().message(), "not a regular file");
}

// The write test's file: a stale entry of its name goes without being followed, then a fresh
// file is made exclusively.
TEST(Handles, EmptyFileReplacesAStaleLinkNotItsTarget) {
  ZENTHOR_LINUX_ONLY(kNoFileLink);
  TempDir dir;
  write_file(dir.path() / "target", "keep me");
  const fs::path probe = dir.path() / "folder" / ".probe";
  fs::create_directories(probe.parent_path());
  fs::create_symlink(dir.path() / "target", probe);
  EXPECT_FALSE(create_empty_file(probe));
  EXPECT_EQ(state_of(probe), LinkState::NotLink);
  EXPECT_EQ(fs::file_size(probe), 0u);
  EXPECT_EQ(read_file_text(dir.path() / "target"), "keep me");

  write_file(probe, "stale");
  EXPECT_FALSE(create_empty_file(probe));
  EXPECT_EQ(fs::file_size(probe), 0u);
}

TEST(FolderLocks, OneHolderAtATimeEvenInOneProcess) {
  TempDir dir;
  auto first = try_lock_folder(dir.path());
  ASSERT_TRUE(first) << first.error().message();
  auto second = try_lock_folder(dir.path());
  ASSERT_FALSE(second);
  EXPECT_TRUE(is_lock_held_elsewhere(second.error()));

  { auto released = std::move(*first); }
  EXPECT_TRUE(try_lock_folder(dir.path()));
}

TEST(FolderLocks, LockFileIsNeverALink) {
  ZENTHOR_LINUX_ONLY(kNoFileLink);
  TempDir dir;
  write_file(dir.path() / "target", "keep me");
  fs::create_directories(dir.path() / "game");
  fs::create_symlink(dir.path() / "target", dir.path() / "game" / kFolderLockFileName);
  auto lock = try_lock_folder(dir.path() / "game");
  ASSERT_FALSE(lock);
  EXPECT_TRUE(is_link_refused(lock.error()));
  EXPECT_EQ(read_file_text(dir.path() / "target"), "keep me");

  test::make_folder_link(dir.path() / "game", dir.path() / "linked-game");
  EXPECT_TRUE(is_link_refused(try_lock_folder(dir.path() / "linked-game").error()));
}

// The lock belongs to its process: a second process cannot take it while the first lives, and
// gets it as soon as the first dies, however it dies.
constexpr char kLockChildTest[] = "FolderLockChild.HoldsUntilKilled";
constexpr char kLockChildFolder[] = "ZENTHOR_TEST_LOCK_FOLDER";

TEST(FolderLockChild, HoldsUntilKilled) {
  const char* folder = std::getenv(kLockChildFolder);
  if (folder == nullptr) GTEST_SKIP() << "runs only as the child of the lock test";
  auto lock = try_lock_folder(folder);
  if (!lock) return;
  write_file(fs::path(folder) / "locked", "");
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

TEST(FolderLocks, DiesWithItsProcess) {
  TempDir dir;
  test::ChildProcess child(
      {test::self_executable(), std::string("--gtest_filter=") + kLockChildTest},
      {{kLockChildFolder, dir.path().string()}});
  ASSERT_TRUE(
      test::eventually([&] { return fs::exists(dir.path() / "locked") || !child.running(); }));
  ASSERT_TRUE(child.running());
  auto while_alive = try_lock_folder(dir.path());
  ASSERT_FALSE(while_alive);
  EXPECT_TRUE(is_lock_held_elsewhere(while_alive.error()));

  child.kill_and_wait();
  auto after = try_lock_folder(dir.path());
  EXPECT_TRUE(after) << after.error().message();
}

}  // namespace
}  // namespace zenthor::platform

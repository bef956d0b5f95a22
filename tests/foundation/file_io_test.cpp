/*
 * Checks the file helpers that return a Result. temporary_sibling names a '.tmp' file beside a
 * target. write_atomic writes the content there and then renames it over the target, removing a
 * link planted at that name rather than writing through it. write_atomic_own_temporary touches
 * nothing but the target, even beside a foreign '.tmp' file. create_private_file only creates new
 * owner-only files. read_file, file_holds and create_folders are also covered. Failure messages
 * begin with the operation and the path involved, and keep the system error code where one exists.
 */
#include "core/foundation/file_io.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/platform/links.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using test::read_file_text;
using test::TempDir;
using test::write_file;
using testing::StartsWith;

TEST(TemporarySibling, ReplacesTheLastExtensionWithTmp) {
  // Only the last extension is replaced: 'archive.tar.gz' keeps '.tar'. A name made of a leading
  // dot alone has no extension, so '.tmp' is appended. A lone trailing dot counts as the
  // extension, and a dot in a folder's name is ignored.
  const std::pair<const char*, const char*> cases[] = {
      {"/d/settings.json", "/d/settings.tmp"},
      {"/d/hash-cache.json", "/d/hash-cache.tmp"},
      {"/d/manifest-cache.json", "/d/manifest-cache.tmp"},
      {"/d/archive.tar.gz", "/d/archive.tar.tmp"},
      {"/d/noext", "/d/noext.tmp"},
      {"/d/.hidden", "/d/.hidden.tmp"},  // a leading dot alone is no extension
      {"/d/.hidden.json", "/d/.hidden.tmp"},
      {"/d/name.", "/d/name.tmp"},
      {"/folder.d/file", "/folder.d/file.tmp"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(temporary_sibling(path), fs::path(expected)) << path;
  }
}

class WriteAtomic : public testing::Test {
 protected:
  TempDir dir_;
  const fs::path target_ = dir_.path() / "settings.json";
  const fs::path temporary_ = dir_.path() / "settings.tmp";
};

TEST_F(WriteAtomic, CreatesAndReplacesThroughTheTmpSibling) {
  ASSERT_TRUE(write_atomic(target_, "first").has_value());
  EXPECT_EQ(read_file_text(target_), "first");
  // The length-taking constructor keeps all 12 bytes, the embedded NUL included, so this proves
  // the content is not cut at a zero byte.
  ASSERT_TRUE(write_atomic(target_, std::string("second\0bytes", 12)).has_value());
  EXPECT_EQ(read_file_text(target_), std::string("second\0bytes", 12));
  EXPECT_FALSE(fs::exists(temporary_));
  // The temporary replaces the extension, never appends to it, and neither name may remain after a
  // successful write.
  EXPECT_FALSE(fs::exists(dir_.path() / "settings.json.tmp"));
}

TEST_F(WriteAtomic, EmptyContentGivesAnEmptyFile) {
  write_file(target_, "old");
  ASSERT_TRUE(write_atomic(target_, "").has_value());
  EXPECT_TRUE(fs::exists(target_));
  EXPECT_EQ(fs::file_size(target_), 0u);
}

TEST_F(WriteAtomic, FailedRenameLeavesTheOldContentWholeAndTheTemporaryBeside) {
  // The target is a non-empty folder, so renaming a file onto it fails.
  write_file(target_ / "old.txt", "old content");

  // Writing the temporary succeeds, but renaming a file onto a non-empty folder fails.
  auto written = write_atomic(target_, "new content");
  ASSERT_FALSE(written.has_value());
  // The message names the rename and the target, and the system error code is kept.
  EXPECT_THAT(written.error().to_string(), StartsWith("rename to " + target_.string() + ": "));
  EXPECT_TRUE(written.error().code().has_value());
  EXPECT_EQ(read_file_text(target_ / "old.txt"), "old content");
  // The temporary keeps the new content, and the folder's old file is untouched.
  EXPECT_EQ(read_file_text(temporary_), "new content");

  // The leftover is simply replaced by the next successful write.
  fs::remove_all(target_);
  // The next successful write replaces the leftover temporary and removes it.
  ASSERT_TRUE(write_atomic(target_, "newer").has_value());
  EXPECT_EQ(read_file_text(target_), "newer");
  EXPECT_FALSE(fs::exists(temporary_));
}

TEST_F(WriteAtomic, MissingFolderIsNotCreated) {
  const fs::path target = dir_.path() / "missing" / "hash-cache.json";
  auto written = write_atomic(target, "x");
  ASSERT_FALSE(written.has_value());
  // The error names the temporary, not the target, because the write goes there first.
  EXPECT_EQ(written.error().to_string(), "write " +
                                             (dir_.path() / "missing" / "hash-cache.tmp").string() +
                                             ": No such file or directory");
  // The missing parent folder must not be created.
  EXPECT_FALSE(fs::exists(dir_.path() / "missing"));
}

TEST_F(WriteAtomic, UnwritableTemporaryLeavesTheTargetAlone) {
  write_file(target_, "old");
  // A folder at the temporary name makes the write fail before any rename, so the target keeps its
  // old content.
  fs::create_directories(temporary_);
  auto written = write_atomic(target_, "new");
  ASSERT_FALSE(written.has_value());
  EXPECT_THAT(written.error().to_string(), StartsWith("write " + temporary_.string() + ": "));
  EXPECT_EQ(read_file_text(target_), "old");
}

// A link planted at the temporary name is removed, never written through; a link at the folder
// itself is refused before anything is written.
TEST_F(WriteAtomic, PlantedLinksAreNotFollowed) {
  ZENTHOR_LINUX_ONLY("Wine cannot make a file symbolic link (it reads one as a file)");
  const fs::path victim = dir_.path() / "victim";
  write_file(victim, "keep me");
  // A link at the temporary name points to a file outside the write.
  fs::create_symlink(victim, temporary_);
  ASSERT_TRUE(write_atomic(target_, "new").has_value());
  EXPECT_EQ(read_file_text(target_), "new");
  EXPECT_EQ(read_file_text(victim), "keep me");
  EXPECT_EQ(platform::link_state(target_).value(), platform::LinkState::NotLink);
  // Afterwards the target is a plain file, the planted link is gone and the file it pointed to is
  // unchanged.
  EXPECT_EQ(platform::link_state(temporary_).value(), platform::LinkState::Absent);

  // A folder reached through a link of the player's own is written as named; the file in it is
  // replaced, never written through.
  fs::create_directory_symlink(dir_.path(), dir_.path() / "linked");
  const fs::path elsewhere = dir_.path() / "elsewhere";
  write_file(elsewhere, "keep me too");
  fs::create_symlink(elsewhere, dir_.path() / "pointer");
  // The path runs through a linked folder to a link named 'pointer'. That link is replaced by a
  // plain file, and the file it pointed to stays as it was.
  ASSERT_TRUE(write_atomic(dir_.path() / "linked" / "pointer", "replaced").has_value());
  EXPECT_EQ(read_file_text(elsewhere), "keep me too");
  EXPECT_EQ(platform::link_state(dir_.path() / "pointer").value(), platform::LinkState::NotLink);
  EXPECT_EQ(read_file_text(dir_.path() / "pointer"), "replaced");
}

// A host's output among the host's own files: whatever is beside it stays, the old temporary
// name included, and nothing of the write is left behind.
TEST(WriteAtomicOwnTemporary, TouchesNothingButTheTarget) {
  TempDir dir;
  const fs::path target = dir.path() / "manifest.json";
  const fs::path bystander = dir.path() / "manifest.tmp";
  write_file(bystander, "the host's own");
  write_file(target, "old");

  ASSERT_TRUE(write_atomic_own_temporary(target, "new").has_value());
  // Two writes in a row show that the bystander survives repeated use, not just a first write.
  ASSERT_TRUE(write_atomic_own_temporary(target, "newer").has_value());

  EXPECT_EQ(read_file_text(target), "newer");
  EXPECT_EQ(read_file_text(bystander), "the host's own");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // Only the two original names remain: this function's own temporary is removed, and the existing
  // '.tmp' file is left alone.
  EXPECT_EQ(names, (std::vector<std::string>{"manifest.json", "manifest.tmp"}));

  // A target that cannot be replaced (a folder) leaves no temporary file either.
  fs::create_directories(dir.path() / "folder" / "inside");
  auto refused = write_atomic_own_temporary(dir.path() / "folder", "x");
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().to_string(),
              StartsWith("rename to " + (dir.path() / "folder").string() + ": "));
  // The three entries are the target, the bystander and the folder, so the failed rename left no
  // temporary behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(CreatePrivateFile, MakesANewFileOnlyAndNeverReplacesOne) {
  TempDir dir;
  const fs::path key = dir.path() / "host.key";
  ASSERT_TRUE(create_private_file(key, "secret").has_value());
  EXPECT_EQ(read_file_text(key), "secret");
#ifndef _WIN32
  // Only the owner's read and write bits may be set; Windows skips this check.
  EXPECT_EQ(fs::status(key).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif

  auto again = create_private_file(key, "other");
  ASSERT_FALSE(again.has_value());
  // An existing file is refused with this exact message, and its content stays as it was.
  EXPECT_EQ(again.error().to_string(), key.string() + " already exists");
  EXPECT_EQ(read_file_text(key), "secret");

  // Not a folder's name either, nor written into a missing folder.
  fs::create_directories(dir.path() / "taken");
  // A folder at the name also counts as already existing.
  EXPECT_EQ(create_private_file(dir.path() / "taken", "x").error().to_string(),
            (dir.path() / "taken").string() + " already exists");
  // A missing parent folder fails at the write step with the path in the message, and is not
  // created.
  EXPECT_THAT(create_private_file(dir.path() / "missing" / "k", "x").error().to_string(),
              StartsWith("write " + (dir.path() / "missing" / "k").string() + ": "));
}

TEST(ReadFile, GivesTheBytesOrAReadError) {
  TempDir dir;
  // 200,000 bytes, so a read that returned only a first chunk would not pass.
  const std::string bytes(200'000, '\x7f');
  write_file(dir.path() / "big.bin", bytes);
  EXPECT_EQ(read_file(dir.path() / "big.bin").value(), bytes);

  auto missing = read_file(dir.path() / "nope.json");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(),
            "read " + (dir.path() / "nope.json").string() + ": No such file or directory");
  // The error code is kept along with the message.
  EXPECT_EQ(missing.error().code(), std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST(FileHolds, OnlyTheVeryBytesMatch) {
  TempDir dir;
  // Larger than one block of the comparison, with its one different byte in the second block.
  std::string large(150 * 1024, 'x');
  const fs::path file = dir.path() / "saved.json";
  write_file(file, large);
  EXPECT_TRUE(file_holds(file, large));
  std::string changed = large;
  // The one changed byte sits at 100 KiB into the 150 KiB content.
  changed[100 * 1024] = 'y';
  EXPECT_FALSE(file_holds(file, changed));
  // Content one byte shorter or one byte longer than the file must not match.
  EXPECT_FALSE(file_holds(file, large.substr(1)));
  EXPECT_FALSE(file_holds(file, large + "x"));
  // A missing path or a folder never matches, not even empty content.
  EXPECT_FALSE(file_holds(dir.path() / "missing.json", ""));
  EXPECT_FALSE(file_holds(dir.path(), ""));  // a folder is no file
  write_file(file, "");
  // An empty file matches only empty content.
  EXPECT_TRUE(file_holds(file, ""));
  EXPECT_FALSE(file_holds(file, "x"));
}

TEST(CreateFolders, CreatesAncestorsAndReportsABlockedPath) {
  TempDir dir;
  ASSERT_TRUE(create_folders(dir.path() / "a" / "b" / "c").has_value());
  EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
  // Creating a folder that already exists succeeds.
  ASSERT_TRUE(create_folders(dir.path() / "a").has_value()) << "an existing folder is fine";

  write_file(dir.path() / "file", "x");
  auto blocked = create_folders(dir.path() / "file" / "sub");
  ASSERT_FALSE(blocked.has_value());
  // A file in the way fails, and the message names the full path that was asked for.
  EXPECT_THAT(blocked.error().to_string(),
              StartsWith("create " + (dir.path() / "file" / "sub").string() + ": "));
}

}  // namespace
}  // namespace zenthor

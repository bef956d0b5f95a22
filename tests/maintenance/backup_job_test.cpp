/*
 * Tests the backup job that copies a game folder into a backup folder. run_backup runs on the
 * calling thread and sends its events into a channel; the fixture drains that channel once the
 * call returns. A run yields a Scanned event first and one Finished or Failed event last. The
 * fixture's game folder holds four files of 3020 bytes in all, and the helpers check the final
 * event or read its failure. The age helper sets modification times relative to another file,
 * which decides whether a file counts as unchanged or is copied again.
 */
#include "core/maintenance/backup_job.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/foundation/app_paths.hpp"
#include "core/foundation/formatting.hpp"
#include "core/maintenance/backup_copy.hpp"
#include "core/maintenance/backup_readme.hpp"
#include "core/maintenance/backup_summary.hpp"
#include "core/platform/file_copy.hpp"
#include "core/platform/file_status.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/writer_lock.hpp"
#include "tests/support/folder_link.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace zenthor {
namespace {

// A small game folder, a backup folder beside it, and a run of the job that collects its events.
class BackupJob : public ::testing::Test {
 protected:
  // File sizes are 7, 3000, 9 and 4 bytes, so later tests expect 4 files and 3020 bytes; changing
  // any content changes those totals.
  void SetUp() override {
    test::write_file(game() / "iw3mp.exe", "MZ game");
    test::write_file(game() / "main" / "iw_00.iwd", std::string(3000, 'a'));
    test::write_file(game() / "mods" / "zenthor" / "z_mod.iwd", "mod bytes");
    test::write_file(game() / "zone" / "english" / "common.ff", "zone");
  }
  fs::path game() const { return dir_.path() / "game"; }
  fs::path backup() const { return dir_.path() / "backup"; }

  // Events come back in the order they were sent, so front() is the first event and back() the
  // last. A test that needs cancellation passes its own flag.
  std::vector<BackupEvent> run(const CancelFlag& cancel = {}) {
    auto [tx, rx] = make_channel<BackupEvent>();
    run_backup(game(), backup(), tx, cancel);
    std::vector<BackupEvent> events;
    while (auto event = rx.try_recv()) events.push_back(std::move(*event));
    return events;
  }
  // The one final event, checked to be the last and the only one of its kind.
  static BackupEvent::Finished finished(const std::vector<BackupEvent>& events) {
    EXPECT_FALSE(events.empty());
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
      EXPECT_FALSE(std::holds_alternative<BackupEvent::Finished>(events[i].value));
      EXPECT_FALSE(std::holds_alternative<BackupEvent::Failed>(events[i].value));
    }
    if (auto* failed = std::get_if<BackupEvent::Failed>(&events.back().value)) {
      ADD_FAILURE() << failed->message;
      return {};
    }
    return std::get<BackupEvent::Finished>(events.back().value);
  }
  // When the last event is not Failed, the placeholder text makes the caller's EXPECT_EQ show a
  // readable mismatch.
  static std::string failure(const std::vector<BackupEvent>& events) {
    EXPECT_FALSE(events.empty());
    auto* failed = std::get_if<BackupEvent::Failed>(&events.back().value);
    return failed ? failed->message : std::string("(no failure)");
  }
  // Through the platform: the standard library sets whole seconds only on Windows.
  static void age(const fs::path& path, std::chrono::seconds by, const fs::path& like) {
    const auto source = platform::file_status(like);
    ASSERT_TRUE(source) << source.error().message();
    auto folder = platform::FolderHandle::open(path.parent_path());
    ASSERT_TRUE(folder) << folder.error().message();
    auto file =
        folder->open_file(platform::path_to_utf8(path.filename()), platform::FileOpen::Update);
    ASSERT_TRUE(file) << file.error().message();
    ASSERT_FALSE(platform::set_modification_time(*file, source->mtime_seconds - by.count(),
                                                 source->mtime_nanoseconds));
  }

  test::TempDir dir_;
};

TEST_F(BackupJob, FirstRunCopiesEverythingAndExplainsItself) {
  auto events = run();
  ASSERT_GE(events.size(), 2u);
  auto* scanned = std::get_if<BackupEvent::Scanned>(&events.front().value);
  ASSERT_NE(scanned, nullptr);
  EXPECT_EQ(scanned->files_found, 4u);
  EXPECT_EQ(scanned->total_bytes, 7u + 3000u + 9u + 4u);

  const auto done = finished(events);
  EXPECT_EQ(done.files_copied, 4u);
  EXPECT_EQ(done.files_unchanged, 0u);
  EXPECT_EQ(done.total_bytes, 3020u);
  EXPECT_EQ(test::read_file_text(backup() / "main" / "iw_00.iwd"), std::string(3000, 'a'));
  EXPECT_EQ(test::read_file_text(backup() / "mods" / "zenthor" / "z_mod.iwd"), "mod bytes");
  EXPECT_EQ(fs::last_write_time(backup() / "iw3mp.exe"), fs::last_write_time(game() / "iw3mp.exe"));
  EXPECT_EQ(test::read_file_text(backup() / "BACKUP-README.txt"),
            backup_readme_text(game(), 4, 3020));
  for (const auto& entry : fs::recursive_directory_iterator(backup())) {
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  }
}

TEST_F(BackupJob, SecondRunCopiesNothingAndRewritesTheReadme) {
  finished(run());
  fs::remove(backup() / "BACKUP-README.txt");
  // Changed bytes of the same size and time show whether anything was read again.
  test::write_file(backup() / "main" / "iw_00.iwd", std::string(3000, 'b'));
  age(backup() / "main" / "iw_00.iwd", 0s, game() / "main" / "iw_00.iwd");

  const auto done = finished(run());
  EXPECT_EQ(done.files_copied, 0u);
  EXPECT_EQ(done.files_unchanged, 4u);
  EXPECT_EQ(test::read_file_text(backup() / "main" / "iw_00.iwd"), std::string(3000, 'b'));
  EXPECT_TRUE(fs::exists(backup() / "BACKUP-README.txt"));
}

// iw3mp.exe keeps its 7 bytes at 2 seconds older and stays "MZ old!" as unchanged. common.ff at 3
// seconds older is copied back to "zone", so files_copied is 1.
TEST_F(BackupJob, TwoSecondsApartIsUnchangedThreeIsCopied) {
  finished(run());
  test::write_file(backup() / "iw3mp.exe", "MZ old!");  // same size
  test::write_file(backup() / "zone" / "english" / "common.ff", "ZONE");
  age(backup() / "iw3mp.exe", 2s, game() / "iw3mp.exe");
  age(backup() / "zone" / "english" / "common.ff", 3s, game() / "zone" / "english" / "common.ff");

  const auto done = finished(run());
  EXPECT_EQ(done.files_copied, 1u);
  EXPECT_EQ(test::read_file_text(backup() / "iw3mp.exe"), "MZ old!");
  EXPECT_EQ(test::read_file_text(backup() / "zone" / "english" / "common.ff"), "zone");
}

// A folder link reads as a reparse point under Wine; a file link and a pipe only exist on Linux.
// Whatever is left out is named in the log and counted, so the result cannot pass for a whole
// copy.
TEST_F(BackupJob, LinksAreNeitherCopiedNorFollowedAndPipesAreSkipped) {
  test::TempProfile profile;  // the log
  test::write_file(dir_.path() / "outside" / "secret.txt", "not the game's");
  test::make_folder_link(dir_.path() / "outside", game() / "outside-link");
#ifndef _WIN32
  fs::create_symlink(dir_.path() / "outside" / "secret.txt", game() / "main" / "secret.txt");
  ASSERT_EQ(::mkfifo((game() / "main" / "pipe").c_str(), 0644), 0);
#endif

  const auto done = finished(run());
  EXPECT_EQ(done.files_copied, 4u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(backup() / "main" / "secret.txt")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(backup() / "outside-link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(backup() / "main" / "pipe")));

  const std::string log = test::read_file_text(AppPaths::log_file());
  // True when the log holds the exact skip line for this path and reason.
  const auto names = [&](const fs::path& path, const char* why) {
    return log.find("backup: skipped " + platform::path_to_utf8(path) + " (" + why + ")") !=
           std::string::npos;
  };
  EXPECT_TRUE(names(game() / "outside-link", "a link")) << log;
#ifndef _WIN32
  EXPECT_TRUE(names(game() / "main" / "secret.txt", "a link")) << log;
  EXPECT_TRUE(names(game() / "main" / "pipe", "not a regular file")) << log;
  // On Linux the folder link, the file link and the pipe are skipped; under Wine only the folder
  // link exists. files_copied stays 4 because the link target outside is never reached.
  EXPECT_EQ(done.files_skipped, 3u);
#else
  EXPECT_EQ(done.files_skipped, 1u);
#endif
  EXPECT_EQ(backup_summary(done),
            "Backup complete: 4 files copied, 0 already there (" + format_size(done.total_bytes) +
                "), " + std::to_string(done.files_skipped) + " skipped (see the log)");
}

// Finished fields are in the order copied, unchanged, bytes, skipped; 1,234,567 bytes shows as
// "1.2 MB", and a zero skip count adds nothing to either text.
TEST(BackupSummary, SkippedFilesAreCountedOnlyWhenThereAreAny) {
  const struct {
    BackupEvent::Finished done;
    const char* summary;
    const char* log_line;
  } cases[] = {
      {{3, 1, 1'234'567, 0},
       "Backup complete: 3 files copied, 1 already there (1.2 MB)",
       "backup finished: 3 copied, 1 unchanged, 1234567 bytes"},
      {{3, 1, 1'234'567, 2},
       "Backup complete: 3 files copied, 1 already there (1.2 MB), 2 skipped (see the log)",
       "backup finished: 3 copied, 1 unchanged, 1234567 bytes, 2 skipped"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backup_summary(c.done), c.summary);
    EXPECT_EQ(backup_finished_log_line(c.done), c.log_line);
  }
}

// Both the .part name and the final name are planted as links to outside files. The job must
// replace them with regular files and never write into the targets.
TEST_F(BackupJob, LinksPlantedInTheBackupAreReplacedNeverWrittenThrough) {
  ZENTHOR_LINUX_ONLY("needs file links, which Wine reads as plain files");
  test::write_file(dir_.path() / "victim-part", "keep me");
  test::write_file(dir_.path() / "victim-dest", "keep me too");
  fs::create_directories(backup() / "main");
  fs::create_symlink(dir_.path() / "victim-part", backup() / "main" / "iw_00.iwd.part");
  fs::create_symlink(dir_.path() / "victim-dest", backup() / "iw3mp.exe");

  finished(run());
  EXPECT_EQ(test::read_file_text(dir_.path() / "victim-part"), "keep me");
  EXPECT_EQ(test::read_file_text(dir_.path() / "victim-dest"), "keep me too");
  EXPECT_FALSE(fs::is_symlink(backup() / "iw3mp.exe"));
  EXPECT_EQ(test::read_file_text(backup() / "iw3mp.exe"), "MZ game");
  EXPECT_EQ(test::read_file_text(backup() / "main" / "iw_00.iwd"), std::string(3000, 'a'));
  EXPECT_FALSE(fs::exists(fs::symlink_status(backup() / "main" / "iw_00.iwd.part")));
}

TEST_F(BackupJob, CancelInTheMiddleOfAFileLeavesNoPart) {
  // Three chunks plus 5 bytes needs at least four chunks. The callback cancels after the first, so
  // the copied count lands strictly between 0 and size.
  const std::uint64_t size = 3 * BackupCopier::kChunkBytes + 5;
  test::write_file(game() / "main" / "big.iwd", std::string(size, 'x'));
  // The copier is opened directly here, not through run_backup, so the backup folder is made
  // first.
  fs::create_directories(backup());
  CancelFlag cancel;
  auto copier = BackupCopier::open(game(), backup(), cancel);
  ASSERT_TRUE(copier.has_value()) << copier.error().to_string();

  std::uint64_t copied = 0;
  auto result = copier->bring_over({.relative = "main/big.iwd", .size = size, .mtime_seconds = {}},
                                   [&](std::uint64_t chunk) {
                                     copied += chunk;
                                     cancel.cancel();  // after the first chunk
                                   });
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "cancelled");
  EXPECT_GT(copied, 0u);
  EXPECT_LT(copied, size);
  EXPECT_FALSE(fs::exists(backup() / "main" / "big.iwd.part"));
  EXPECT_FALSE(fs::exists(backup() / "main" / "big.iwd"));
}

// With the flag already set, the run ends with one Failed "cancelled" event and no Finished, and
// no readme is written.
TEST_F(BackupJob, CancelBeforeAFileEndsWithOneFailure) {
  CancelFlag cancel;
  cancel.cancel();
  auto events = run(cancel);
  EXPECT_EQ(failure(events), "cancelled");
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const BackupEvent& e) {
                            return std::holds_alternative<BackupEvent::Failed>(e.value) ||
                                   std::holds_alternative<BackupEvent::Finished>(e.value);
                          }),
            1);
  EXPECT_FALSE(fs::exists(backup() / "BACKUP-README.txt"));
}

// An invalid backup folder gives exactly one Failed event and no other event. The refused folder
// is not created.
TEST_F(BackupJob, InvalidFoldersCreateNothing) {
  const fs::path inside = game() / "main" / "backup";
  auto [tx, rx] = make_channel<BackupEvent>();
  run_backup(game(), inside, tx, CancelFlag());
  auto event = rx.try_recv();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(std::get<BackupEvent::Failed>(event->value).message,
            "the backup folder is inside the game folder");
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_FALSE(rx.try_recv().has_value());
}

// A download holds the game folder's writer lock: the backup waits for nothing and copies nothing.
TEST_F(BackupJob, ADownloadHoldingTheGameFolderStopsTheBackup) {
  // The lock stays held until the test ends, so the whole run sees it. The job fails at once,
  // naming the game folder, before copying any file or the readme.
  auto held = lock_for_writing(game());
  ASSERT_TRUE(held.has_value()) << held.error().to_string();
  const auto events = run();
  EXPECT_EQ(failure(events), "another launcher is updating " + game().string());
  EXPECT_FALSE(fs::exists(backup() / "iw3mp.exe"));
  EXPECT_FALSE(fs::exists(backup() / "BACKUP-README.txt"));
}

TEST(BackupReadme, NineLinesWithTheSizeInGigabytes) {
  // 1,234,567,890 bytes reads "1.23 GB"; the text is nine lines, each ending in a newline.
  EXPECT_EQ(backup_readme_text("/games/cod4", 5321, 1'234'567'890),
            "Call of Duty 4 backup made by the Zenthor launcher.\n"
            "\n"
            "Copied from: /games/cod4\n"
            "Files: 5321  (1.23 GB)\n"
            "\n"
            "This is a plain copy of your own game folder, including the CoD4x client\n"
            "files if they were installed. To play from this copy, open the launcher's\n"
            "Settings, set the Call of Duty 4 folder to this folder, and Save.\n"
            "Keep this folder somewhere Steam will not touch, ideally another drive.\n");
}

}  // namespace
}  // namespace zenthor

#include "core/sync/scan_plan.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#endif

#include "core/sync/file_hash.hpp"
#include "core/sync/local_paths.hpp"
#include "tests/support/folder_link.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;

constexpr char kOtherDigest[] = "1111111111111111111111111111111111111111111111111111111111111111";

std::vector<std::string> paths_of(const std::vector<FileEntry>& files) {
  std::vector<std::string> paths;
  for (const FileEntry& file : files) paths.push_back(file.path);
  return paths;
}

class ScanAndPlan : public ::testing::Test {
 protected:
  ScanAndPlan() {
    manifest_.format = 1;
    manifest_.fs_game = "mods/zenthor";
    fs::create_directories(base());
  }

  fs::path base() const { return dir_.path() / "game"; }
  fs::path local(const std::string& path) const { return join_relative(base(), path); }

  // Writes the file under the base folder and lists it with its true size and digest.
  FileEntry& add_present(const std::string& path, const std::string& content,
                         bool optional = false) {
    test::write_file(local(path), content);
    return add_listed(path, content.size(), file_sha256(local(path)).value(), optional);
  }
  FileEntry& add_listed(const std::string& path, std::uint64_t size, const std::string& sha256,
                        bool optional = false) {
    manifest_.files.push_back({path, size, sha256, optional});
    return manifest_.files.back();
  }

  Result<SyncPlan> scan() { return scan_and_plan(manifest_, base(), cache_); }

  test::TempDir dir_;
  Manifest manifest_;
  HashCache cache_;
};

TEST_F(ScanAndPlan, EveryListedFileLandsInExactlyOnePlace) {
  add_present("mods/zenthor/z_same.iwd", "same");
  add_present("usermaps/mp_box/mp_box.ff", "map", /*optional=*/true);
  add_listed("mods/zenthor/z_missing.iwd", 10, kOtherDigest);
  add_listed("usermaps/mp_far/mp_far.ff", 20, kOtherDigest, /*optional=*/true);
  add_present("mods/zenthor/z_size.iwd", "short").size = 99;
  add_present("mods/zenthor/z_digest.iwd", "content").sha256 = kOtherDigest;
  add_present("usermaps/mp_old/mp_old.ff", "old", /*optional=*/true).sha256 = kOtherDigest;

  auto plan = scan();
  ASSERT_TRUE(plan) << plan.error().to_string();
  EXPECT_EQ(plan->up_to_date, 1u);
  EXPECT_EQ(plan->optional_up_to_date, 1u);
  EXPECT_EQ(paths_of(plan->to_download),
            (std::vector<std::string>{"mods/zenthor/z_size.iwd", "mods/zenthor/z_missing.iwd",
                                      "mods/zenthor/z_digest.iwd"}));
  EXPECT_EQ(paths_of(plan->optional_to_download),
            (std::vector<std::string>{"usermaps/mp_far/mp_far.ff", "usermaps/mp_old/mp_old.ff"}));
  // The lists carry the file list's own entries, all four fields.
  EXPECT_EQ(plan->to_download[0], manifest_.files[4]);
  EXPECT_TRUE(plan->strays.empty());
}

// A missing optional file belongs to the extra maps, never to the required downloads.
TEST_F(ScanAndPlan, OptionalFilesNeverCountAsRequired) {
  add_listed("usermaps/mp_a/mp_a.ff", 10, kOtherDigest, true);
  add_listed("usermaps/mp_a/mp_a.iwd", 10, kOtherDigest, true);
  auto plan = scan();
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->to_download.empty());
  EXPECT_EQ(plan->up_to_date, 0u);
  EXPECT_EQ(plan->optional_to_download.size(), 2u);
}

TEST_F(ScanAndPlan, DownloadListsRunLargestFirstKeepingListOrderOnTies) {
  add_listed("mods/zenthor/small.iwd", 5'000'000, kOtherDigest);
  add_listed("mods/zenthor/big.iwd", 900'000'000, kOtherDigest);
  add_listed("mods/zenthor/tie_1.iwd", 7, kOtherDigest);
  add_listed("mods/zenthor/tie_2.iwd", 7, kOtherDigest);
  add_listed("usermaps/mp_a/mp_a.ff", 1, kOtherDigest, true);
  add_listed("usermaps/mp_a/mp_a.iwd", 2, kOtherDigest, true);
  auto plan = scan();
  ASSERT_TRUE(plan);
  EXPECT_EQ(paths_of(plan->to_download),
            (std::vector<std::string>{"mods/zenthor/big.iwd", "mods/zenthor/small.iwd",
                                      "mods/zenthor/tie_1.iwd", "mods/zenthor/tie_2.iwd"}));
  EXPECT_EQ(paths_of(plan->optional_to_download),
            (std::vector<std::string>{"usermaps/mp_a/mp_a.iwd", "usermaps/mp_a/mp_a.ff"}));
}

// Digests go into the cache under the listed path; a file of the wrong size is never read, so it
// gets no entry at all.
TEST_F(ScanAndPlan, OnlyFilesOfTheRightSizeAreHashed) {
  add_present("mods/zenthor/z_ok.iwd", "ok");
  add_present("mods/zenthor/z_big.iwd", "far too long").size = 3;
  ASSERT_TRUE(scan());
  EXPECT_TRUE(cache_.entries().contains("mods/zenthor/z_ok.iwd"));
  EXPECT_FALSE(cache_.entries().contains("mods/zenthor/z_big.iwd"));
  EXPECT_TRUE(cache_.dirty());

  // A second scan of unchanged files finds everything in the cache.
  const auto before = cache_.entries();
  ASSERT_TRUE(cache_.save(dir_.path() / "hash-cache.json"));
  ASSERT_TRUE(scan());
  EXPECT_FALSE(cache_.dirty());
  EXPECT_EQ(cache_.entries(), before);
}

TEST_F(ScanAndPlan, RefusesAnotherModFolder) {
  for (const char* fs_game : {"mods/Zenthor", "Mods/zenthor", "mods/zenthor/", "mods/other", ""}) {
    SCOPED_TRACE(fs_game);
    manifest_.fs_game = fs_game;
    auto plan = scan();
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().to_string(), "only the VELMORA mods/zenthor folder is supported");
  }
}

TEST_F(ScanAndPlan, BrokenPathRuleFailsTheWholeScan) {
  add_present("mods/zenthor/z_ok.iwd", "ok");
  add_listed("mods/zenthor/readme.txt", 1, kOtherDigest);
  auto plan = scan();
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().to_string(),
            "only FF/IWD client assets may be downloaded: mods/zenthor/readme.txt");
}

// A long list is looked at in parts side by side; what it finds must be what one pass in list
// order finds: the first broken rule in the list is the one reported, and only the files listed
// before it are read.
TEST_F(ScanAndPlan, ALongListEndsAsOnePassInListOrderWould) {
  struct Case {
    const char* name;
    std::vector<std::size_t> broken;  // where a path breaks the rules
    const char* error;                // nullptr: the scan succeeds
    bool late_file_read;              // whether the present file at 5000 was read
  };
  const Case cases[] = {
      {"no broken rule", {}, nullptr, true},
      {"one late in the list", {5500}, "mods/zenthor/broken5500.txt", true},
      {"one early and one late", {2000, 5500}, "mods/zenthor/broken2000.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manifest_.files.clear();
    cache_ = HashCache();
    for (std::size_t i = 0; i < 6000; ++i) {
      const std::string stem = "mods/zenthor/";
      if (std::find(c.broken.begin(), c.broken.end(), i) != c.broken.end()) {
        add_listed(stem + "broken" + std::to_string(i) + ".txt", 1, kOtherDigest);
      } else if (i == 10 || i == 5000) {
        add_present(stem + "z_present" + std::to_string(i) + ".iwd", "here " + std::to_string(i));
      } else {
        add_listed(stem + "z_" + std::to_string(i) + ".iwd", 1, kOtherDigest);
      }
    }
    auto plan = scan();
    EXPECT_TRUE(cache_.entries().contains("mods/zenthor/z_present10.iwd"));
    EXPECT_EQ(cache_.entries().contains("mods/zenthor/z_present5000.iwd"), c.late_file_read);
    if (c.error) {
      ASSERT_FALSE(plan);
      EXPECT_EQ(plan.error().to_string(),
                std::string("only FF/IWD client assets may be downloaded: ") + c.error);
      continue;
    }
    ASSERT_TRUE(plan) << plan.error().to_string();
    EXPECT_EQ(plan->up_to_date, 2u);
    EXPECT_EQ(plan->to_download.size(), 5998u);
  }
}

// A folder link (a reparse point on Windows) on the way to a listed file.
TEST_F(ScanAndPlan, FolderLinkOnTheWayFailsTheWholeScan) {
  const fs::path real = dir_.path() / "real";
  fs::create_directories(real / "mods" / "zenthor");
  fs::create_directories(base());
  test::make_folder_link(real / "mods", base() / "mods");
  add_listed("mods/zenthor/z_a.iwd", 1, kOtherDigest);
  auto plan = scan();
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().to_string(),
            "download destination contains a link: " + (base() / "mods").string());
}

TEST_F(ScanAndPlan, LinkOnTheWayFailsTheWholeScan) {
  ZENTHOR_LINUX_ONLY(
      "swaps links in and out, and needs a file link: under Wine a file link reads as a plain "
      "file and removing a folder link removes its target");
  const fs::path real = dir_.path() / "real";
  fs::create_directories(real / "mods" / "zenthor");
  add_listed("mods/zenthor/z_a.iwd", 1, kOtherDigest);

  // The whole game folder is a link.
  fs::remove_all(base());
  fs::create_directory_symlink(real, base());
  auto plan = scan();
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().to_string(), "download destination contains a link: " + base().string());

  // A real game folder whose mods folder is a link, deeper in the chain.
  fs::remove(base());
  fs::create_directories(base());
  fs::create_directory_symlink(real / "mods", base() / "mods");
  plan = scan();
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().to_string(),
            "download destination contains a link: " + (base() / "mods").string());

  // Real folders, the listed file itself a link to a file of the right size.
  fs::remove(base() / "mods");
  test::write_file(real / "target.iwd", "x");
  fs::create_directories(local("mods/zenthor"));
  fs::create_symlink(real / "target.iwd", local("mods/zenthor/z_a.iwd"));
  plan = scan();
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().to_string(),
            "download destination contains a link: " + local("mods/zenthor/z_a.iwd").string());
}

// Something in the way that cannot be inspected fails the scan with the path it could not look at.
TEST_F(ScanAndPlan, ModFolderThatIsAFileFailsTheInspection) {
  test::write_file(local("mods/zenthor"), "a file where the folder belongs");
  add_listed("mods/zenthor/z_a.iwd", 1, kOtherDigest);
  auto plan = scan();
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().to_string(),
            "inspect " + local("mods/zenthor/z_a.iwd").string() + ": Not a directory");
}

// A pipe, a unix socket or a folder at a listed path has a size (0, like the listed file) but is
// never opened: opening a pipe for reading would wait for a writer for ever. None of them
// matches, so the download replaces it (or says why it cannot).
TEST_F(ScanAndPlan, ListedPathThatIsNotARegularFileIsDownloadedWithoutBeingOpened) {
  fs::create_directories(local("mods/zenthor"));
  fs::create_directories(local("mods/zenthor/z_folder.iwd"));
#ifdef _WIN32
  // Pipes and sockets have no place in a Windows folder: only the folder is in the way there.
  add_listed("mods/zenthor/z_folder.iwd", 0, kOtherDigest);
  auto plan = scan();
  ASSERT_TRUE(plan) << plan.error().to_string();
  EXPECT_EQ(paths_of(plan->to_download), (std::vector<std::string>{"mods/zenthor/z_folder.iwd"}));
#else
  ASSERT_EQ(::mkfifo(local("mods/zenthor/z_pipe.iwd").c_str(), 0644), 0);
  const fs::path socket_path = local("mods/zenthor/z_sock.iwd");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.string().size() >= sizeof address.sun_path) {
    GTEST_SKIP() << "temporary folder path too long for a unix socket";
  }
  std::strcpy(address.sun_path, socket_path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  for (const char* path :
       {"mods/zenthor/z_pipe.iwd", "mods/zenthor/z_sock.iwd", "mods/zenthor/z_folder.iwd"}) {
    add_listed(path, 0, kOtherDigest);
  }
  auto plan = scan();
  ::close(fd);
  ASSERT_TRUE(plan) << plan.error().to_string();
  EXPECT_EQ(paths_of(plan->to_download),
            (std::vector<std::string>{"mods/zenthor/z_pipe.iwd", "mods/zenthor/z_sock.iwd",
                                      "mods/zenthor/z_folder.iwd"}));
#endif
  EXPECT_EQ(plan->up_to_date, 0u);
  EXPECT_TRUE(cache_.entries().empty());
}

TEST_F(ScanAndPlan, StraysAreFoundAlongsideTheListedFiles) {
  add_present("mods/zenthor/extra_map.iwd", "listed");
  test::write_file(local("mods/zenthor/Extra_Map.IWD"), "same name, other case");
  test::write_file(local("mods/zenthor/z_stray.iwd"), "not listed");
  auto plan = scan();
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->strays, (std::vector<fs::path>{local("mods/zenthor/z_stray.iwd")}));
}

TEST_F(ScanAndPlan, EmptyListStillSearchesForStrays) {
  test::write_file(local("mods/zenthor/a.iwd"), "a");
  test::write_file(local("mods/zenthor/b.IWD"), "b");
  auto plan = scan();
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->up_to_date + plan->optional_up_to_date, 0u);
  EXPECT_EQ(plan->strays,
            (std::vector<fs::path>{local("mods/zenthor/a.iwd"), local("mods/zenthor/b.IWD")}));
}

}  // namespace
}  // namespace zenthor

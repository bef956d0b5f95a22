// The newest signed list accepted per address and key, as saved in list-versions.json.

#include "core/manifest/list_versions.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/file_io.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;

TEST(ListVersionsTest, EachAddressAndKeyKeepsItsOwnNewestList) {
  ListVersions versions;
  versions.accept("https://a.example/m.json", "KEY1", "2026-12-01T00:00:00Z");
  versions.accept("https://b.example/m.json", "KEY1", "2026-11-01T00:00:00Z");
  versions.accept("https://a.example/m.json", "KEY2", "2026-10-01T00:00:00Z");
  versions.accept("https://a.example/m.json", "KEY1", "2026-12-05T00:00:00Z");

  EXPECT_EQ(versions.newest("https://a.example/m.json", "KEY1"), "2026-12-05T00:00:00Z");
  EXPECT_EQ(versions.newest("https://b.example/m.json", "KEY1"), "2026-11-01T00:00:00Z");
  EXPECT_EQ(versions.newest("https://a.example/m.json", "KEY2"), "2026-10-01T00:00:00Z");
  EXPECT_EQ(versions.newest("https://b.example/m.json", "KEY2"), std::nullopt);
  ASSERT_EQ(versions.entries().size(), 3u);
  EXPECT_EQ(versions.entries().front().url, "https://a.example/m.json") << "most recent first";

  Result<ListVersions> read = ListVersions::from_json(versions.to_json());
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->entries(), versions.entries());
}

TEST(ListVersionsTest, OnlyTheMostRecentlyUsedAddressesAreKept) {
  ListVersions versions;
  for (std::size_t i = 0; i < ListVersions::kMaxAddresses + 3; ++i) {
    versions.accept("https://h" + std::to_string(i) + ".example/m.json", "KEY",
                    "2026-12-01T00:00:00Z");
    if (i == 1) versions.accept("https://h0.example/m.json", "KEY", "2026-12-02T00:00:00Z");
  }
  EXPECT_EQ(versions.entries().size(), ListVersions::kMaxAddresses);
  EXPECT_EQ(versions.newest("https://h1.example/m.json", "KEY"), std::nullopt) << "least recent";
  EXPECT_EQ(versions.newest("https://h0.example/m.json", "KEY"), std::nullopt);
  EXPECT_TRUE(versions.newest("https://h66.example/m.json", "KEY"));
  EXPECT_TRUE(versions.newest("https://h3.example/m.json", "KEY"));
}

TEST(ListVersionsTest, SavedAndLoadedAndABrokenFileIsNamedThenStartedAgain) {
  test::TempProfile profile;
  const fs::path file = AppPaths::data_dir() / "list-versions.json";
  Result<ListVersions> none = ListVersions::load();
  ASSERT_TRUE(none) << none.error().to_string();
  EXPECT_TRUE(none->entries().empty());

  remember_list_version("https://a.example/m.json", "KEY", "2026-12-01T00:00:00Z");
  Result<ListVersions> saved = ListVersions::load();
  ASSERT_TRUE(saved) << saved.error().to_string();
  EXPECT_EQ(saved->newest("https://a.example/m.json", "KEY"), "2026-12-01T00:00:00Z");

  ASSERT_TRUE(write_atomic(file, "{\"lists\": [{\"url\": 1}]}"));
  Result<ListVersions> broken = ListVersions::load();
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().to_string().rfind("read " + file.string() + ": ", 0), 0u)
      << broken.error().to_string();

  remember_list_version("https://b.example/m.json", "KEY", "2026-12-03T00:00:00Z");
  Result<ListVersions> again = ListVersions::load();
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(again->newest("https://b.example/m.json", "KEY"), "2026-12-03T00:00:00Z");
}

}  // namespace
}  // namespace zenthor
